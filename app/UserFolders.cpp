// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/UserFolders.h"

// Qt
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

// System
#include <unistd.h>

// Standard
#include <initializer_list>

// Local
#include "platform/LocalPath.h"

namespace kadrix {

namespace {

constexpr const char* kLastFolderKey = "LastPackageFolder";
constexpr const char* kPictureFolderKey = "LastPictureFolder";
constexpr const char* kExportFolderKey = "LastExportFolder";
constexpr const char* kRecentKey = "RecentPackages";

// Each call opens a fresh QSettings object on the user's native store; a value written through it
// is kept once that object is destroyed.
QSettings userSettings() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kadrix"),
                   QStringLiteral("Kadrix"));
}

// The folder remembered under key while it may be written, else the first of
// locations that may, else the home folder.
QString folderFor(const char* key, std::initializer_list<QStandardPaths::StandardLocation> locations) {
  // A missing key reads as an empty string, which writableFolder rejects.
  const QString last = userSettings().value(QString::fromLatin1(key)).toString();
  if (UserFolders::writableFolder(last)) return last;
  for (const auto location : locations) {
    // An unknown location returns an empty string and is skipped like any folder that cannot be
    // written.
    const QString folder = QStandardPaths::writableLocation(location);
    if (UserFolders::writableFolder(folder)) return folder;
  }
  // The home folder is returned without being checked.
  return QDir::homePath();
}

void rememberFolderOf(const char* key, const QString& file) {
  // The file's folder is stored, not the file; a relative path is resolved against the current
  // directory.
  userSettings().setValue(QString::fromLatin1(key), QFileInfo(file).absolutePath());
}

}  // namespace

bool UserFolders::writableFolder(const QString& folder) {
  if (folder.isEmpty()) return false;
  const QFileInfo info(folder);
  // Both write and search permission are needed to create files inside the folder; a file that is
  // not a directory fails.
  return info.isDir() && ::access(localPath(info.absoluteFilePath()).c_str(), W_OK | X_OK) == 0;
}

QString UserFolders::packageFolder() {
  return folderFor(kLastFolderKey, {QStandardPaths::PicturesLocation, QStandardPaths::DocumentsLocation});
}

QString UserFolders::openFolder(const QString& appDir) {
  // Reading needs no write access: a samples folder opened from stays.
  const QString last = userSettings().value(QString::fromLatin1(kLastFolderKey)).toString();
  // Only existence is checked here, so a read-only folder last opened from stays the start folder.
  if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
  const QString samples = samplesFolder(appDir);
  return samples.isEmpty() ? packageFolder() : samples;
}

QString UserFolders::pictureFolder() {
  const QString last = userSettings().value(QString::fromLatin1(kPictureFolderKey)).toString();
  if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  return !pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

QString UserFolders::exportFolder() {
  return folderFor(kExportFolderKey, {QStandardPaths::PicturesLocation, QStandardPaths::DocumentsLocation});
}

QString UserFolders::samplesFolder(const QString& appDir) {
  // Beside the program in a build, under share/ when installed.
  const QDir dir(appDir);
  const QString beside = dir.filePath(QString::fromLatin1(kSamplesFolder));
  const QString installed =
      dir.filePath(QStringLiteral("../share/kadrix/") + QString::fromLatin1(kSamplesFolder));
  // The build copy is checked first and wins. cleanPath removes the "..":
  // "/usr/bin/../share/kadrix/przyklady" becomes "/usr/share/kadrix/przyklady".
  for (const QString& candidate : {beside, installed}) {
    if (QFileInfo(candidate).isDir()) return QDir::cleanPath(candidate);
  }
  return QString();
}

void UserFolders::rememberPackageFolder(const QString& file) { rememberFolderOf(kLastFolderKey, file); }

void UserFolders::rememberPictureFolder(const QString& file) { rememberFolderOf(kPictureFolderKey, file); }

void UserFolders::rememberExportFolder(const QString& folder) {
  // The folder itself is stored, made absolute, unlike the file-based remember calls.
  userSettings().setValue(QString::fromLatin1(kExportFolderKey), QDir(folder).absolutePath());
}

QStringList UserFolders::recentPackages() {
  QSettings settings = userSettings();
  const QStringList stored = settings.value(QString::fromLatin1(kRecentKey)).toStringList();
  QStringList kept;
  for (const QString& path : stored) {
    // Missing files and repeats are dropped, and the count is capped: a stored [a, b (missing), a,
    // c] is kept as [a, c].
    if (QFileInfo(path).isFile() && !kept.contains(path) && kept.size() < kRecentCount) kept << path;
  }
  // The settings are written back only when the pruning changed the list.
  if (kept != stored) settings.setValue(QString::fromLatin1(kRecentKey), kept);
  return kept;
}

void UserFolders::rememberRecent(const QString& path) {
  const QString absolute = QFileInfo(path).absoluteFilePath();
  // Reading through recentPackages prunes dead entries first. Removing and prepending moves a
  // known path to the front: remembering y in [x, y, z] gives [y, x, z].
  QStringList list = recentPackages();
  list.removeAll(absolute);
  list.prepend(absolute);
  while (list.size() > kRecentCount) list.removeLast();
  userSettings().setValue(QString::fromLatin1(kRecentKey), list);
}

}  // namespace kadrix
