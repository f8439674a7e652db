// SPDX-License-Identifier: GPL-3.0-or-later
// Nothing lost, nothing named falsely: the question about unsaved changes
// across the commands that set a package aside, where the save dialogs point,
// and what the caption and the package line say after an open or a save that
// failed or was cancelled.

// Qt
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

// Local
#include <sys/stat.h>

#include "GuiFixture.h"
#include "app/PackageCommands.h"
#include "app/QtDialogs.h"
#include "app/TFHaslo.h"
#include "app/TFmain.h"
#include "container/QuavStreamCol.h"
#include "platform/MemoryStream.h"
#include "store/PackageStore.h"

using namespace kadrix;

Q_DECLARE_METATYPE(kadrix::SaveChangesAnswer)

namespace {

struct Shown {
  QString caption, label, count;
  static Shown of(TFmain& w) {
    return {kadrix::caption(w), child<QLabel>(w, "lblPakiet")->text(),
            child<QLineEdit>(w, "edIlosc")->text()};
  }
  bool operator==(const Shown&) const = default;
};

char* toString(const Shown& s) {
  return QTest::toString(QStringLiteral("[%1 | %2 | %3]").arg(s.caption, s.label, s.count));
}

QSettings userSettings() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kadrix"),
                   QStringLiteral("Kadrix"));
}

void addPicture(GuiFixture& f, const QString& name, int n) {
  f.dialogs->openAnswers.enqueue({f.writeNamed(name, n, Qt::darkGreen)});
  trigger(f, "mnuDodaj");
}

}  // namespace

class UnsavedWorkTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void unsavedChangesAreAskedAbout_data();
  void unsavedChangesAreAskedAbout();
  void endingFromAModalWindowAsksOnceItHasClosed();
  void cancelledNewPackageChangesNothing();
  void savesGoWhereThePackageIs();
  void failedOpenTellsWhichFileAndWhy_data();
  void failedOpenTellsWhichFileAndWhy();
  void failedOrCancelledSaveKeepsTheCaption();
};

void UnsavedWorkTest::initTestCase() { QStandardPaths::setTestModeEnabled(true); }

void UnsavedWorkTest::init() { userSettings().remove(QStringLiteral("LastPackageFolder")); }

void UnsavedWorkTest::unsavedChangesAreAskedAbout_data() {
  QTest::addColumn<QString>("command");
  QTest::addColumn<bool>("changed");
  QTest::addColumn<SaveChangesAnswer>("answer");
  QTest::addColumn<bool>("saveDialogAnswered");  // for Save: the save dialog chooses a file
  QTest::addColumn<bool>("goesOn");

  using A = SaveChangesAnswer;
  for (const char* command : {"mnuKoniec", "close", "mnuNowy", "mnuOpen", "drop"}) {
    const QString c = QString::fromLatin1(command);
    QTest::addRow("%s: nothing changed, nothing asked", command) << c << false << A::Cancel << false << true;
    QTest::addRow("%s: save", command) << c << true << A::Save << true << true;
    QTest::addRow("%s: save, its dialog cancelled", command) << c << true << A::Save << false << false;
    QTest::addRow("%s: discard", command) << c << true << A::Discard << false << true;
    QTest::addRow("%s: cancel", command) << c << true << A::Cancel << false << false;
  }
}

void UnsavedWorkTest::unsavedChangesAreAskedAbout() {
  QFETCH(QString, command);
  QFETCH(bool, changed);
  QFETCH(SaveChangesAnswer, answer);
  QFETCH(bool, saveDialogAnswered);
  QFETCH(bool, goesOn);

  GuiFixture f;
  TFmain& w = f.fmain();
  PackageStore& s = w.store();
  // Another package to open, then the package at work: two pictures as
  // opened, and a third one added when changed.
  const QString other = f.dir.filePath(QStringLiteral("inny.pak"));
  f.openPackage(1);
  saveAs(f, "mnuZapisJawny", other);
  f.openPackage(2);
  if (changed) addPicture(f, QStringLiteral("nowy.jpg"), 7);
  const int count = s.count();
  const Shown before = Shown::of(w);
  f.dialogs->messages.clear();
  f.dialogs->fileDialogs.clear();

  const QString savedTo = f.dir.filePath(QStringLiteral("zmiany.pak"));
  f.dialogs->saveChangesAnswers.enqueue(answer);
  if (saveDialogAnswered) f.dialogs->saveAnswers.enqueue(savedTo);
  if (command == QLatin1String("mnuKoniec")) {
    trigger(f, "mnuKoniec");
  } else if (command == QLatin1String("close")) {
    w.close();
  } else if (command == QLatin1String("mnuNowy")) {
    f.dialogs->inputAnswers.enqueue(QStringLiteral("nowy"));
    trigger(f, "mnuNowy");
  } else if (command == QLatin1String("mnuOpen")) {
    f.dialogs->openAnswers.enqueue({other});
    trigger(f, "mnuOpen");
  } else {
    w.runCommand([&] { w.packageCommands->dropFiles({other}); });
  }

  QCOMPARE(f.dialogs->saveChangesQuestions.size(), changed ? 1 : 0);
  if (changed) {
    QVERIFY2(f.dialogs->saveChangesQuestions[0].contains(before.label),
             qPrintable(f.dialogs->saveChangesQuestions[0]));
  }
  // Save writes the package first, whole.
  QCOMPARE(QFileInfo::exists(savedTo), answer == SaveChangesAnswer::Save && saveDialogAnswered);
  if (QFileInfo::exists(savedTo)) {
    TQuavStreams c;
    c.LoadFromFile(QFile::encodeName(savedTo).toStdString());
    MemoryStream inner;
    QVERIFY(c.TakeStream(PayloadEntryName, inner));
    QCOMPARE(inner.size() > 0 ? int(inner.data()[0]) : -1, count);  // the picture count leads
  }

  const bool ends = command == QLatin1String("mnuKoniec") || command == QLatin1String("close");
  if (ends) {
    QCOMPARE(!w.isVisible(), goesOn);
  } else if (command == QLatin1String("mnuNowy")) {
    QCOMPARE(s.packageName() == QLatin1String("nowy") && s.count() == 0, goesOn);
  } else {
    QCOMPARE(s.count() == 1 && w.packagePath() == other, goesOn);
  }
  if (!goesOn) {
    // Nothing happened: the package, the caption and the line as they were.
    QCOMPARE(s.count(), count);
    QCOMPARE(Shown::of(w), before);
    QVERIFY(w.isVisible());
    QVERIFY(!w.endRequested());
  }
  QVERIFY(f.dialogs->errors.isEmpty());
}

// "Koniec pracy" from inside a modal window: the window closes and the
// command waiting in it stops, as always; then the question comes.
void UnsavedWorkTest::endingFromAModalWindowAsksOnceItHasClosed() {
  GuiFixture f;
  TFmain& fmain = f.fmain();
  f.openPackage(2);
  addPicture(f, QStringLiteral("nowy.jpg"), 6);
  TFHaslo* haslo = f.windows().FHaslo;
  QtDialogs dialogs(&fmain, haslo, [&fmain] { return fmain.endRequested(); });

  QTimer::singleShot(0, haslo, [&] {
    haslo->activateWindow();
    if (!QTest::qWaitForWindowActive(haslo)) return haslo->done(0);
    QTest::keyClick(haslo->Edit1, Qt::Key_X, Qt::ControlModifier);
  });
  bool continued = false;
  f.dialogs->saveChangesAnswers.enqueue(SaveChangesAnswer::Cancel);
  fmain.runCommand([&] {
    dialogs.password(QString());
    continued = true;
  });
  QVERIFY(!continued);
  QVERIFY(!haslo->isVisible());
  QTRY_COMPARE(f.dialogs->saveChangesQuestions.size(), 1);
  // Cancelled: the program goes on, and its dialogs work again.
  QVERIFY(fmain.isVisible());
  QVERIFY(!fmain.endRequested());
  QCOMPARE(fmain.store().count(), 3);

  f.dialogs->saveChangesAnswers.enqueue(SaveChangesAnswer::Discard);
  trigger(f, "mnuKoniec");
  QCOMPARE(f.dialogs->saveChangesQuestions.size(), 2);
  QVERIFY(!fmain.isVisible());
  QVERIFY(f.dialogs->errors.isEmpty());
}

void UnsavedWorkTest::cancelledNewPackageChangesNothing() {
  GuiFixture f;
  TFmain& w = f.fmain();
  PackageStore& s = w.store();
  f.dialogs->inputAnswers.enqueue(QStringLiteral("wakacje"));
  trigger(f, "mnuNowy");
  const Shown before = Shown::of(w);
  trigger(f, "mnuNowy");  // the name box cancelled
  QCOMPARE(s.packageName(), QStringLiteral("wakacje"));
  QCOMPARE(Shown::of(w), before);
  // The package on screen still takes pictures.
  addPicture(f, QStringLiteral("a.jpg"), 1);
  QCOMPARE(s.count(), 1);
  QVERIFY(f.dialogs->messages.isEmpty());
  QVERIFY(f.dialogs->errors.isEmpty());
}

void UnsavedWorkTest::savesGoWhereThePackageIs() {
  GuiFixture f;
  TFmain& w = f.fmain();
  PackageStore& s = w.store();
  // A new package: offered in the pictures or documents folder (or home),
  // never beside the program.
  f.dialogs->inputAnswers.enqueue(QStringLiteral("album"));
  trigger(f, "mnuNowy");
  addPicture(f, QStringLiteral("a.jpg"), 1);
  trigger(f, "mnuZapisJawny");  // cancelled
  FileDialogSpec offered = f.dialogs->fileDialogs.last();
  const QString folder = QFileInfo(offered.fileName).absolutePath();
  QCOMPARE(QFileInfo(offered.fileName).fileName(), QStringLiteral("album.pak"));
  QVERIFY(folder != QDir(w.appDir()).absolutePath());
  QVERIFY(QStringList({QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                       QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QDir::homePath()})
              .contains(folder));
  QCOMPARE(offered.initialDir, folder);

  // Saved elsewhere: that folder is remembered for the next new package.
  const QString place = f.dir.filePath(QStringLiteral("pakiety"));
  QVERIFY(QDir().mkpath(place));
  const QString path = place + QStringLiteral("/album.pak");
  saveAs(f, "mnuZapisJawny", path);
  QCOMPARE(caption(w), path);

  // Both saves now offer the package's own file, and replace it without a
  // question (the plain save drops the password the encrypted one gave).
  for (const char* item : {"mnuZapisTajny", "mnuZapisJawny"}) {
    addPicture(f, QStringLiteral("b.jpg"), 2);
    scriptPasswords(f, {QStringLiteral("haslo"), QStringLiteral("haslo")});
    f.dialogs->protectionAnswers.enqueue(ProtectionAnswer::Remove);
    saveAs(f, item, path);
    QCOMPARE(f.dialogs->fileDialogs.last().fileName, path);
    QCOMPARE(f.dialogs->fileDialogs.last().initialDir, place);
    QVERIFY(f.dialogs->confirmations.isEmpty());
  }
  QCOMPARE(s.count(), 3);

  // Another existing file: replaced only when the user agrees.
  const QString stranger = f.writeNamed(QStringLiteral("obcy.pak"), 3, Qt::red);
  const QByteArray strangerBytes = readAll(stranger);
  f.dialogs->confirmAnswers.enqueue(false);
  saveAs(f, "mnuZapisJawny", stranger);
  QCOMPARE(f.dialogs->confirmations.size(), 1);
  QVERIFY(f.dialogs->confirmations[0].contains(QStringLiteral("obcy.pak")));
  QCOMPARE(readAll(stranger), strangerBytes);
  QCOMPARE(caption(w), path);
  f.dialogs->confirmAnswers.enqueue(true);
  saveAs(f, "mnuZapisJawny", stranger);
  QVERIFY(readAll(stranger) != strangerBytes);
  QCOMPARE(caption(w), stranger);

  f.dialogs->inputAnswers.enqueue(QStringLiteral("drugi"));
  trigger(f, "mnuNowy");
  // The folder of the last save is offered for the next new package.
  QCOMPARE(w.packagePath(), QDir(f.dir.path()).filePath(QStringLiteral("drugi.pak")));
  QVERIFY(f.dialogs->errors.isEmpty());
}

void UnsavedWorkTest::failedOpenTellsWhichFileAndWhy_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("bytes");  // empty: made in the test
  QTest::addColumn<QString>("why");

  // An entry whose stated size runs past the end of the file.
  const QByteArray cut(
      "\x20\x20\x01\x02\x03\x04\x05\x06\x07\x08\x01\x00\x00\x00\x07\x00k#z5i3t\xff\x00\x00\x00"
      "abc",
      30);
  QTest::newRow("missing") << "brak.pak" << QByteArray() << QString::fromUtf8("nie ma takiego pliku");
  QTest::newRow("a folder") << "folder.pak" << QByteArray() << QString::fromUtf8("nie jest zwykły plik");
  QTest::newRow("a FIFO") << "kolejka.pak" << QByteArray() << QString::fromUtf8("nie jest zwykły plik");
  QTest::newRow("entry past the end") << "ucięty.pak" << cut << QString::fromUtf8("kończy się przedwcześnie");
}

void UnsavedWorkTest::failedOpenTellsWhichFileAndWhy() {
  QFETCH(QString, name);
  QFETCH(QByteArray, bytes);
  QFETCH(QString, why);
  GuiFixture f;
  TFmain& w = f.fmain();
  f.openPackage(3);
  const QString good = f.dir.filePath(QStringLiteral("dobry.pak"));
  saveAs(f, "mnuZapisJawny", good);
  const Shown before = Shown::of(w);
  const QStringList pictures = names(w.store());

  const QString path = f.dir.filePath(name);
  if (!bytes.isEmpty()) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  } else if (name == QLatin1String("folder.pak")) {
    QVERIFY(QDir().mkdir(path));
  } else if (name == QLatin1String("kolejka.pak")) {
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
  }
  f.dialogs->openAnswers.enqueue({path});
  trigger(f, "mnuOpen");

  QCOMPARE(f.dialogs->messages.size(), 1);
  const QString told = f.dialogs->messages[0];
  QVERIFY2(told.contains(QDir::toNativeSeparators(path)) && told.contains(why), qPrintable(told));
  QCOMPARE(Shown::of(w), before);
  QCOMPARE(w.packagePath(), good);
  QCOMPARE(names(w.store()), pictures);
  QVERIFY(f.dialogs->errors.isEmpty());
}

void UnsavedWorkTest::failedOrCancelledSaveKeepsTheCaption() {
  GuiFixture f;
  TFmain& w = f.fmain();
  f.openPackage(2);
  const QString good = f.dir.filePath(QStringLiteral("dobry.pak"));
  saveAs(f, "mnuZapisJawny", good);
  addPicture(f, QStringLiteral("c.jpg"), 3);
  const Shown before = Shown::of(w);

  trigger(f, "mnuZapisJawny");  // cancelled
  QCOMPARE(Shown::of(w), before);
  const QString nowhere = f.dir.filePath(QStringLiteral("brak/nowy.pak"));
  saveAs(f, "mnuZapisJawny", nowhere);  // fails: no such folder
  QCOMPARE(f.dialogs->errors.size(), 1);
  QVERIFY2(f.dialogs->errors[0].contains(nowhere), qPrintable(f.dialogs->errors[0]));
  QCOMPARE(Shown::of(w), before);
  QCOMPARE(w.packagePath(), good);
  // Still unsaved: the next open asks.
  QVERIFY(w.document().isModified());
}

QTEST_MAIN(UnsavedWorkTest)
#include "unsaved_work_test.moc"
