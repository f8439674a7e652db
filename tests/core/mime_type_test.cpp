// SPDX-License-Identifier: GPL-3.0-or-later
// The package file type as the desktop sees it: the shared-mime-info
// package installed with the program, compiled by update-mime-database into
// a scratch data folder, and asked through Qt's MIME database.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QTemporaryDir>

#include "TestPaths.h"

namespace kadrix {
namespace {

// The MIME type name the installed package must define; each file's detected type is compared
// against it by name.
constexpr const char* kPackageType = "application/x-kadrix-package";

TEST(MimeTypeTest, PackagesAreKnownByNameAndPlainOnesByContent) {
  QTemporaryDir data;
  ASSERT_TRUE(data.isValid());
  // update-mime-database reads source XML from the packages folder under the directory it is
  // given, so the copy goes into mime/packages and the tool is pointed at mime.
  const QString packages = data.filePath(QStringLiteral("mime/packages"));
  ASSERT_TRUE(QDir().mkpath(packages));
  ASSERT_TRUE(QFile::copy(QStringLiteral(KADRIX_PACKAGING_DIR "/kadrix-mime.xml"), packages + "/kadrix.xml"));
  QProcess update;
  update.start(QStringLiteral("update-mime-database"), {data.filePath(QStringLiteral("mime"))});
  // Waits up to 60000 ms, that is 60 s; a nonzero exit fails the test with the tool's error output
  // attached.
  ASSERT_TRUE(update.waitForFinished(60000));
  ASSERT_EQ(update.exitCode(), 0) << update.readAllStandardError().toStdString();
  // Read once, at the database's first use: the scratch folder first.
  qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
  // The scratch folder comes before /usr/share, so its compiled database is searched first while
  // the system types stay available.
  qputenv("XDG_DATA_DIRS", data.path().toLocal8Bit() + ":/usr/share");

  // The length is given explicitly, so all eight bytes are taken as written.
  const QByteArray signature("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
  struct Case {
    const char* what;
    const char* name;
    QByteArray bytes;
    bool package;
  };
  // Two cases match by the *.pak name, in either case of letters, one by content with no
  // extension, and two must not match.
  const Case cases[] = {
      {"compressed and encrypted, by name", "wakacje.pak", QByteArray("\x26\x2A\x93\x11\x70", 5), true},
      {"name in capitals", "TAJNE.PAK", QByteArray("\x20\x2A\x93\x11\x70", 5), true},
      {"plain, no extension", "album", QByteArray("\x20\x20", 2) + signature + QByteArray(4, '\0'), true},
      {"flags alone are not enough", "notatka", QByteArray("\x20\x2A some text"), false},
      {"another name", "obraz.jpg", QByteArray("\xFF\xD8\xFF\xE0", 4), false},
  };
  // A separate scratch folder keeps the test files apart from the MIME data.
  QTemporaryDir files;
  ASSERT_TRUE(files.isValid());
  const QMimeDatabase db;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = files.filePath(QString::fromLatin1(c.name));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.bytes);
    file.close();
    // Only match or no match is compared, and on failure the streamed message shows the type
    // actually detected.
    EXPECT_EQ(db.mimeTypeForFile(path).name() == QLatin1String(kPackageType), c.package)
        << db.mimeTypeForFile(path).name().toStdString();
  }
  const QMimeType type = db.mimeTypeForName(QString::fromLatin1(kPackageType));
  ASSERT_TRUE(type.isValid());
  // The type must carry exactly one glob pattern.
  EXPECT_EQ(type.globPatterns(), QStringList{QStringLiteral("*.pak")});
}

}  // namespace
}  // namespace kadrix
