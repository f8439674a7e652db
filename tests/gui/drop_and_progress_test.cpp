// SPDX-License-Identifier: GPL-3.0-or-later
// Files dropped on the main window, and long work with its progress: a drop
// of pictures adds them as the add command does, a drop of a package opens
// it as the open command does; Cancel stops adding after the current file,
// abandons a save leaving the old file as it was, and stops an open, while
// the file is read or while its package is taken apart, leaving the package
// in memory, the caption and the package line as they were.

// Qt
#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

// Local
#include "GuiFixture.h"
#include "app/PackageCommands.h"
#include "app/TFHaslo.h"
#include "app/TFmain.h"
#include "display/widgets/BevelPanel.h"
#include "display/widgets/ThumbnailStrip.h"
#include "store/PackageDocument.h"
#include "store/PackageStore.h"

using namespace kadrix;

namespace {

using Record = ScriptedDialogs::ProgressRecord;

QString u8(const char* text) { return QString::fromUtf8(text); }

// Writes picture n (a plain colour field) under name in the fixture's folder.
QString writeNamed(GuiFixture& f, const QString& name, int n, bool bmp = false) {
  return f.writeNamed(name, n, QColor::fromHsv((n * 61) % 360, 170, 210), bmp);
}

QByteArray packageBytes(PackageStore& s) {
  const std::vector<uint8_t> data = s.dataBlock().toVector();
  return QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
}

// Drags urls over the main window and drops them; returns whether the
// window took the drop. The command runs once the drop has ended.
bool drop(GuiFixture& f, const QList<QUrl>& urls) {
  QMimeData data;
  data.setUrls(urls);
  const QPoint at(100, 100);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&f.fmain(), &enter);
  QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&f.fmain(), &dropped);
  QCoreApplication::processEvents();
  return enter.isAccepted() && dropped.isAccepted();
}

QList<QUrl> localUrls(const QStringList& paths) {
  QList<QUrl> urls;
  for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
  return urls;
}

}  // namespace

class DropAndProgressTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
  void droppedPicturesAreAdded_data();
  void droppedPicturesAreAdded();
  void droppedPackageIsOpened();
  void cancelledAddKeepsThePicturesAddedSoFar_data();
  void cancelledAddKeepsThePicturesAddedSoFar();
  void cancelledSaveKeepsTheOldFile_data();
  void cancelledSaveKeepsTheOldFile();
  void cancelledOpenKeepsThePackage_data();
  void cancelledOpenKeepsThePackage();
};

void DropAndProgressTest::droppedPicturesAreAdded_data() {
  QTest::addColumn<bool>("package");
  QTest::addColumn<QStringList>("files");  // in the fixture's folder; "http:" ones remote
  QTest::addColumn<bool>("taken");
  QTest::addColumn<QStringList>("added");
  QTest::addColumn<QStringList>("messages");

  // A refused file is named (here by its name; the message has its path).
  const QString refused = u8(kUnsupportedPictureText);
  QTest::newRow("sorted, each refused on its own")
      << true << QStringList{"b.jpg", "D.jpg", "A.JPG", "c.bmp", u8("zdjęcie.jpeg")} << true
      << QStringList{"A", "b", "c", "D"} << QStringList{u8("zdjęcie.jpeg\n") + refused};
  QTest::newRow("a package among pictures is a refused picture")
      << true << QStringList{"zbior.pak", "e.jpg"} << true << QStringList{"e"}
      << QStringList{QStringLiteral("zbior.pak\n") + refused};
  QTest::newRow("no package made yet") << false << QStringList{"a.jpg"} << true << QStringList{}
                                       << QStringList{u8(PackageCommands::kNoPackageText)};
  QTest::newRow("local files only") << true << QStringList{"http:a.jpg", "missing.jpg", "sub"} << false
                                    << QStringList{} << QStringList{};
}

void DropAndProgressTest::droppedPicturesAreAdded() {
  QFETCH(bool, package);
  QFETCH(QStringList, files);
  QFETCH(bool, taken);
  QFETCH(QStringList, added);
  QFETCH(QStringList, messages);
  GuiFixture f;
  PackageStore& s = f.fmain().store();
  if (package) {
    f.dialogs->inputAnswers.enqueue(QStringLiteral("zestaw"));
    trigger(f, "mnuNowy");
  }
  QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("sub")));
  QList<QUrl> urls;
  int n = 0;
  for (const QString& name : files) {
    if (name.startsWith(QStringLiteral("http:"))) {
      urls << QUrl(QStringLiteral("http://example.invalid/") + name.mid(5));
    } else if (name == QStringLiteral("missing.jpg") || name == QStringLiteral("sub")) {
      urls << QUrl::fromLocalFile(f.dir.filePath(name));
    } else {
      urls << QUrl::fromLocalFile(writeNamed(f, name, ++n, name.endsWith(QStringLiteral(".bmp"))));
    }
  }
  QCOMPARE(drop(f, urls), taken);
  QCOMPARE(names(s), added);
  QStringList told;
  for (const QString& m : f.dialogs->messages) {
    const qsizetype line = m.indexOf(QLatin1Char('\n'));
    told << (line < 0 ? m : QFileInfo(m.left(line)).fileName() + m.mid(line));
    if (line >= 0) QCOMPARE(QFileInfo(m.left(line)).absolutePath(), f.dir.path());
  }
  QCOMPARE(told, messages);
  QVERIFY(f.dialogs->fileDialogs.isEmpty());  // no dialog asks for the files
  QVERIFY(f.dialogs->errors.isEmpty());
  if (package) QCOMPARE(child<QLineEdit>(f.fmain(), "edIlosc")->text(), QString::number(s.count()));
  if (!added.isEmpty()) QCOMPARE(f.fmain().FirstShown(), 1);
}

void DropAndProgressTest::droppedPackageIsOpened() {
  GuiFixture f;
  TFmain& w = f.fmain();
  PackageStore& s = w.store();
  f.openPackage(3);
  const QByteArray data = packageBytes(s);
  TFHaslo* haslo = f.windows().FHaslo;
  int asked = 0;
  f.dialogs->passwordScript = [haslo, &asked] {
    ++asked;
    haslo->FormShow();
    haslo->Edit1->setText(QStringLiteral("tajne"));
    return TFHaslo::kResultOK;
  };
  const QString path = f.dir.filePath(QStringLiteral("Album.PAK"));
  saveAs(f, "mnuZapisTajny", path);
  QCOMPARE(asked, 2);  // a new password, typed twice

  f.dialogs->inputAnswers.enqueue(QStringLiteral("inny"));
  trigger(f, "mnuNowy");
  QCOMPARE(s.count(), 0);

  QVERIFY(drop(f, localUrls({path})));
  QCOMPARE(asked, 3);  // the password was asked for again
  QCOMPARE(names(s), (QStringList{"p01", "p02", "p03"}));
  QCOMPARE(packageBytes(s), data);
  QCOMPARE(w.packagePath(), path);
  QCOMPARE(child<QLabel>(w, "lblPakiet")->text(), QStringLiteral("Album.PAK"));
  // Protected as the file is, as the open command does.
  QCOMPARE(w.document().protection().mode, PackageDocument::Protection::Mode::Compatible);
  QVERIFY(f.dialogs->fileDialogs.size() == 1);  // the save's; the drop asked for no file
  QVERIFY(f.dialogs->messages.isEmpty());
  QVERIFY(f.dialogs->errors.isEmpty());
}

void DropAndProgressTest::cancelledAddKeepsThePicturesAddedSoFar_data() {
  QTest::addColumn<int>("cancelAfter");
  QTest::newRow("after the first file") << 1;
  QTest::newRow("after the third file") << 3;
}

void DropAndProgressTest::cancelledAddKeepsThePicturesAddedSoFar() {
  QFETCH(int, cancelAfter);
  GuiFixture f;
  PackageStore& s = f.fmain().store();
  f.openPackage(1);
  const QStringList chosen = {
      writeNamed(f, QStringLiteral("d.jpg"), 4), writeNamed(f, QStringLiteral("b.jpg"), 2),
      writeNamed(f, QStringLiteral("c.bmp"), 3, true), writeNamed(f, QStringLiteral("a.jpg"), 1)};
  f.dialogs->openAnswers.enqueue(chosen);
  f.dialogs->cancelProgress = [cancelAfter](const Record& p) {
    return p.values.size() >= qsizetype{cancelAfter};
  };
  trigger(f, "mnuDodaj");

  const QStringList sorted = {"a", "b", "c", "d"};
  QCOMPARE(names(s), QStringList{"p01"} + sorted.mid(0, cancelAfter));
  QCOMPARE(f.dialogs->progresses.size(), 1);
  const Record& p = f.dialogs->progresses.first();
  QCOMPARE(p.text, u8(PackageCommands::kAddingText));
  QVERIFY(p.cancellable);
  QCOMPARE(p.maximum, int64_t{4});
  QVERIFY(p.ended);
  // Shown as the add command shows its pictures, silently.
  QCOMPARE(child<QLineEdit>(f.fmain(), "edIlosc")->text(), QString::number(1 + cancelAfter));
  QCOMPARE(f.fmain().Pnom(uint8_t(cancelAfter))->caption(), sorted.at(cancelAfter - 1));
  QVERIFY(f.dialogs->messages.isEmpty());
  QVERIFY(f.dialogs->errors.isEmpty());
}

void DropAndProgressTest::cancelledSaveKeepsTheOldFile_data() {
  QTest::addColumn<bool>("compressed");
  QTest::addColumn<bool>("encrypted");
  QTest::addColumn<bool>("atTheEnd");  // cancelled at the first report, or once all is written
  for (bool atTheEnd : {false, true}) {
    const char* when = atTheEnd ? "at the end" : "at the start";
    QTest::newRow(qPrintable(QStringLiteral("stored, %1").arg(when))) << false << false << atTheEnd;
    QTest::newRow(qPrintable(QStringLiteral("compressed, %1").arg(when))) << true << false << atTheEnd;
    QTest::newRow(qPrintable(QStringLiteral("encrypted, %1").arg(when))) << false << true << atTheEnd;
    QTest::newRow(qPrintable(QStringLiteral("compressed and encrypted, %1").arg(when)))
        << true << true << atTheEnd;
  }
}

void DropAndProgressTest::cancelledSaveKeepsTheOldFile() {
  QFETCH(bool, compressed);
  QFETCH(bool, encrypted);
  QFETCH(bool, atTheEnd);
  GuiFixture f;
  TFmain& w = f.fmain();
  PackageStore& s = w.store();
  PackageDocument& document = w.document();
  f.openPackage(2);
  const QString folder = f.dir.filePath(QStringLiteral("pakiety"));
  QVERIFY(QDir().mkdir(folder));
  const QString path = folder + QStringLiteral("/album.pak");
  saveAs(f, "mnuZapisJawny", path);
  const QByteArray old = readAll(path);
  QVERIFY(!old.isEmpty());

  f.openPackage(4);
  const QByteArray data = packageBytes(s);
  f.dialogs->confirmAnswers.enqueue(true);  // album.pak holds another package: replaced
  document.setCompressed(compressed);
  using Mode = PackageDocument::Protection::Mode;
  if (encrypted) {
    w.document().setProtection({Mode::Compatible, SecretBytes(std::string("klucz"))});
    f.dialogs->protectionAnswers << ProtectionAnswer::Keep << ProtectionAnswer::Keep;
  }
  f.dialogs->cancelProgress = [atTheEnd](const Record& p) {
    return !atTheEnd || (!p.values.isEmpty() && p.values.last() == p.maximum);
  };
  saveAs(f, "mnuZapisJawny", path);

  QCOMPARE(readAll(path), old);
  QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"album.pak"});
  QCOMPARE(f.dialogs->progresses.size(), 2);
  const Record& p = f.dialogs->progresses.last();
  QCOMPARE(p.text, u8(PackageCommands::kSavingText));
  QVERIFY(p.cancellable);
  QVERIFY(p.ended);
  QCOMPARE(p.values.last() == p.maximum, atTheEnd);
  // A user's cancel is not an error; the package in memory is whole.
  QVERIFY(f.dialogs->errors.isEmpty());
  QVERIFY(f.dialogs->messages.isEmpty());
  QCOMPARE(s.count(), 4);
  QCOMPARE(packageBytes(s), data);
  QCOMPARE(w.document().protection().isProtected(), encrypted);  // as it was

  // Saved again without a cancel, the new file holds the whole package.
  f.dialogs->cancelProgress = nullptr;
  f.dialogs->confirmAnswers.enqueue(true);
  saveAs(f, "mnuZapisJawny", path);
  f.openPackage(1);
  scriptPasswords(f, {QStringLiteral("klucz")});
  f.dialogs->openAnswers.enqueue({path});
  trigger(f, "mnuOpen");
  QCOMPARE(packageBytes(s), data);
}

void DropAndProgressTest::cancelledOpenKeepsThePackage_data() {
  QTest::addColumn<bool>("compressed");
  QTest::addColumn<QString>("stage");  // where the user cancels
  QTest::newRow("reading the file") << true << QStringLiteral("container");
  QTest::newRow("taking the package apart") << false << QStringLiteral("store");
  QTest::newRow("taking apart a compressed package") << true << QStringLiteral("store");
  QTest::newRow("just before it is replaced") << false << QStringLiteral("store end");
}

void DropAndProgressTest::cancelledOpenKeepsThePackage() {
  QFETCH(bool, compressed);
  QFETCH(QString, stage);
  GuiFixture f;
  TFmain& w = f.fmain();
  PackageStore& s = w.store();
  PackageDocument& document = w.document();
  f.openPackage(3);
  document.setCompressed(compressed);
  const QString path = f.dir.filePath(QStringLiteral("album.pak"));
  saveAs(f, "mnuZapisJawny", path);
  // The store's part counts the bytes of the inner package.
  const int64_t innerSize = 8 + 3 * int64_t{TImageRecord::kSize} + int64_t(s.dataBlock().size());

  f.openPackage(2);
  const QString shownPath = caption(w);
  const QString shownFile = child<QLabel>(w, "lblPakiet")->text();
  document.setCompressed(false);
  const QByteArray data = packageBytes(s);
  bool storeTold = false;
  f.dialogs->cancelProgress = [&](const Record& p) {
    const bool inStore = p.maximum == innerSize;
    storeTold = storeTold || inStore;
    if (stage == u"container") return p.values.size() >= 2;
    if (stage == u"store") return inStore;
    return inStore && p.values.last() == innerSize;
  };
  f.dialogs->openAnswers.enqueue({path});
  trigger(f, "mnuOpen");

  QCOMPARE(storeTold, stage != u"container");
  QCOMPARE(f.dialogs->progresses.last().text, u8(PackageCommands::kOpeningText));
  QVERIFY(f.dialogs->progresses.last().ended);
  QCOMPARE(names(s), (QStringList{"p01", "p02"}));
  QCOMPARE(packageBytes(s), data);
  QCOMPARE(child<QLineEdit>(w, "edIlosc")->text(), QStringLiteral("2"));
  QCOMPARE(caption(w), shownPath);
  QCOMPARE(child<QLabel>(w, "lblPakiet")->text(), shownFile);
  QVERIFY(!w.document().isModified());
  QVERIFY(!document.compressed());
  QVERIFY(f.dialogs->messages.isEmpty());
  QVERIFY(f.dialogs->errors.isEmpty());

  // Not cancelled, the same file opens whole, told to the end.
  f.dialogs->cancelProgress = nullptr;
  f.dialogs->openAnswers.enqueue({path});
  trigger(f, "mnuOpen");
  QCOMPARE(names(s), (QStringList{"p01", "p02", "p03"}));
  QCOMPARE(f.dialogs->progresses.last().maximum, innerSize);
  QCOMPARE(f.dialogs->progresses.last().values.last(), innerSize);
  QCOMPARE(caption(w), path);
}

QTEST_MAIN(DropAndProgressTest)
#include "drop_and_progress_test.moc"
