// SPDX-License-Identifier: GPL-3.0-or-later
// "Kopiuj obraz" and "Wklej obraz": the copy in memory and on the desktop's
// clipboard (its types, the hint that keeps a protected copy out of
// clipboard managers), pasting as often as asked, from another copy of the
// program too, a selection of several pictures copied and pasted together,
// and no decrypted byte in a file.

// Qt
#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>

// Local
#include "GuiFixture.h"
#include "app/PackageCommands.h"
#include "app/PictureClipboard.h"
#include "app/TFmain.h"
#include "platform/Messages.h"
#include "platform/ProcessGuard.h"
#include "store/PackageDocument.h"
#include "store/PackageStore.h"

using namespace kadrix;

namespace {

QByteArray bytesOf(PackageStore& s, int32_t index) {
  const StoredBytes bytes = s.pictureBytes(index);
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

std::span<const uint8_t> spanOf(const QByteArray& bytes) {
  return {reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())};
}

// Files under folder (depth levels of folders down) changed since start
// whose bytes hold needle.
QStringList filesHolding(const QString& folder, const QByteArray& needle, const QDateTime& start, int depth) {
  QStringList found;
  const QDir dir(folder);
  for (const QFileInfo& entry :
       dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
    if (entry.isDir()) {
      if (depth > 0) found << filesHolding(entry.filePath(), needle, start, depth - 1);
    } else if (entry.lastModified() >= start && entry.size() < (64 << 20) &&
               readAll(entry.filePath()).contains(needle)) {
      found << entry.filePath();
    }
  }
  return found;
}

}  // namespace

class ClipboardTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
  void copyStaysInMemoryAndPastesAgain_data();
  void copyStaysInMemoryAndPastesAgain();
  void pastesAnotherCopysPicture_data();
  void pastesAnotherCopysPicture();
  void copiesAndPastesTheSelection();
};

void ClipboardTest::copyStaysInMemoryAndPastesAgain_data() {
  QTest::addColumn<bool>("protectedPackage");
  QTest::newRow("plain package") << false;
  QTest::newRow("protected package") << true;
}

void ClipboardTest::copyStaysInMemoryAndPastesAgain() {
  QFETCH(bool, protectedPackage);
  const QDateTime start = QDateTime::currentDateTime().addSecs(-1);
  QByteArray copied;
  QString appDir;
  {
    GuiFixture f;
    TFmain& w = f.fmain();
    PackageStore& s = w.store();
    appDir = w.appDir();
    f.openPackage(3, true);
    using Mode = PackageDocument::Protection::Mode;
    if (protectedPackage) w.document().setProtection({Mode::Compatible, SecretBytes(std::string("lato"))});
    QCOMPARE(processDumpable(), !protectedPackage);

    trigger(f, "mnuWklej");  // nothing copied yet
    QCOMPARE(f.dialogs->messages, QStringList{QString::fromUtf8(PackageCommands::kNothingCopiedText)});
    f.dialogs->messages.clear();

    // A colour of this run's own: no other test's file holds these bytes.
    const QColor colour = QColor::fromRgb(QRandomGenerator::global()->generate() | 0xFF000000u);
    QCOMPARE(s.Wstawiaj(3, f.writeNamed(QStringLiteral("unikat.jpg"), 3, colour)), 3);
    w.setCurrentIndex(3);
    copied = bytesOf(s, 3);
    const TImageRecord record = *s.picture(3);
    QTest::keyClick(&w, Qt::Key_C, Qt::ControlModifier);  // beside Ctrl+K
    // Not in a file, not even before it is pasted.
    QCOMPARE(filesHolding(appDir, copied, start, 8), QStringList());
    QCOMPARE(
        filesHolding(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), copied, start, 8),
        QStringList());

    // On the desktop's clipboard: the private type, JPEG, PNG, and the hint
    // for a protected copy.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data != nullptr);
    QCOMPARE(data->data(QStringLiteral("image/jpeg")), copied);
    QImage png;
    QVERIFY(png.loadFromData(data->data(QStringLiteral("image/png")), "PNG"));
    QCOMPARE(png.size(), GuiFixture::pictureSize(3));
    const PictureClipboard::Pictures own =
        PictureClipboard::decode(spanOf(data->data(QString::fromLatin1(PictureClipboard::kPrivateType))));
    QCOMPARE(own.size(), size_t(1));
    QCOMPARE(own.record(0).nameText(), record.nameText());
    QCOMPARE(data->hasFormat(QString::fromLatin1(PictureClipboard::kSecretHintType)), protectedPackage);
    if (protectedPackage)
      QCOMPARE(data->data(QString::fromLatin1(PictureClipboard::kSecretHintType)), "secret");

    // A new package: the copy outlives the old one and pastes as often as
    // asked. A protected copy keeps the process undumpable meanwhile.
    f.dialogs->saveChangesAnswers.enqueue(SaveChangesAnswer::Discard);  // the inserted picture
    f.dialogs->inputAnswers.enqueue(QStringLiteral("drugi"));
    trigger(f, "mnuNowy");
    QCOMPARE(processDumpable(), !protectedPackage);
    trigger(f, "mnuWklej");
    QTest::keyClick(&w, Qt::Key_W, Qt::ControlModifier);
    QTest::keyClick(&w, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(s.count(), 3);
    for (int32_t n = 1; n <= 3; ++n) {
      QCOMPARE(bytesOf(s, n), copied);
      QCOMPARE(s.picture(n)->nameText(), record.nameText() + "2");
      QCOMPARE(s.picture(n)->Kind, record.Kind);
    }
    QVERIFY(f.dialogs->messages.isEmpty());
    QVERIFY(f.dialogs->errors.isEmpty());
  }
  // The program's end takes its entry back from the desktop's clipboard.
  const QMimeData* left = QGuiApplication::clipboard()->mimeData();
  QVERIFY(left == nullptr || !left->hasFormat(QStringLiteral("image/jpeg")));
  // No file in the home, temporary or program folders holds the picture.
  // (The home folder's tree is deep; where a program keeps its files lies
  // within four levels.)
  QCOMPARE(filesHolding(QDir::homePath(), copied, start, 4), QStringList());
  QCOMPARE(filesHolding(QDir::tempPath(), copied, start, 2), QStringList());
  QCOMPARE(filesHolding(appDir, copied, start, 8), QStringList());
}

void ClipboardTest::pastesAnotherCopysPicture_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<int>("pasted");
  QTest::newRow("one picture") << "one" << 1;
  QTest::newRow("two pictures") << "two" << 2;
  QTest::newRow("no picture") << "none" << 0;
  QTest::newRow("cut short") << "cut" << 0;
  QTest::newRow("not a package") << "text" << 0;
}

// Another running copy of the program offers its pictures in the private
// type; what is not a package of pictures pastes nothing.
void ClipboardTest::pastesAnotherCopysPicture() {
  QFETCH(QString, kind);
  QFETCH(int, pasted);
  GuiFixture f;
  PackageStore& s = f.fmain().store();
  f.openPackage(2);
  f.fmain().setCurrentIndex(0);  // no selection: pasted at the end
  const QByteArray first = bytesOf(s, 1);
  const QByteArray second = bytesOf(s, 2);
  std::vector<PictureClipboard::Source> sources{{s.picture(1), spanOf(first)}};
  if (kind == QLatin1String("two")) sources.push_back({s.picture(2), spanOf(second)});
  if (kind == QLatin1String("none")) sources.clear();
  QByteArray offered = PictureClipboard::encode(sources);
  if (kind == QLatin1String("cut")) {
    offered.chop(10);
  } else if (kind == QLatin1String("text")) {
    offered = QByteArrayLiteral("zwykly tekst");
  }
  auto* other = new QMimeData;
  other->setData(QString::fromLatin1(PictureClipboard::kPrivateType), offered);
  QGuiApplication::clipboard()->setMimeData(other);

  trigger(f, "mnuWklej");
  QCOMPARE(s.count(), 2 + pasted);
  QCOMPARE(f.dialogs->messages,
           pasted > 0 ? QStringList() : QStringList{QString::fromUtf8(PackageCommands::kNothingCopiedText)});
  for (int32_t n = 1; n <= pasted; ++n) {
    QCOMPARE(bytesOf(s, 2 + n), bytesOf(s, n));
    QCOMPARE(s.picture(2 + n)->nameText(), s.picture(n)->nameText() + "2");
  }
  QVERIFY(f.dialogs->errors.isEmpty());
  QGuiApplication::clipboard()->clear();
}

// Several pictures selected are copied together (in package order, the
// current one offered to other programs) and pasted together at the
// selection, selected afterwards; one "Cofnij" takes them all back.
void ClipboardTest::copiesAndPastesTheSelection() {
  GuiFixture f;
  TFmain& w = f.fmain();
  PackageStore& s = w.store();
  f.openPackage(4, true);
  const auto pictures = [&s] {
    QList<QByteArray> all;
    for (int32_t n = 1; n <= s.count(); ++n) all << bytesOf(s, n);
    return all;
  };
  const QList<QByteArray> before = pictures();
  w.selectPictures({1, 3}, 3);
  QTest::keyClick(&w, Qt::Key_C, Qt::ControlModifier);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  QVERIFY(data != nullptr);
  QCOMPARE(data->data(QStringLiteral("image/jpeg")), before[2]);
  QCOMPARE(PictureClipboard::decode(spanOf(data->data(QString::fromLatin1(PictureClipboard::kPrivateType))))
               .size(),
           size_t(2));

  w.setCurrentIndex(2);
  QTest::keyClick(&w, Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(pictures(), (QList<QByteArray>{before[0], before[0], before[2], before[1], before[2], before[3]}));
  QCOMPARE(w.selectedPictures(), (std::vector<int32_t>{2, 3}));
  QCOMPARE(w.CurrentIndex(), 2);
  QCOMPARE(w.menus->action(QStringLiteral("mnuCofnij"))->text(), QStringLiteral("Cofnij: wklejenie obrazów"));

  trigger(f, "mnuCofnij");
  QCOMPARE(pictures(), before);
  QVERIFY(f.dialogs->messages.isEmpty());
  QVERIFY(f.dialogs->errors.isEmpty());
  QGuiApplication::clipboard()->clear();
}

QTEST_MAIN(ClipboardTest)
#include "clipboard_test.moc"
