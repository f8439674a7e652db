// SPDX-License-Identifier: GPL-3.0-or-later
// The strong save and the sealed mode through the windows: the menu items,
// the password asked twice, opening through the same password dialog, the
// sealed mark carried over, and the compatible saves refusing passwords that
// mode would weaken.

// Qt
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

// Local
#include "GuiFixture.h"
#include "app/CommandMenus.h"
#include "app/Hint.h"
#include "app/KadrixWindows.h"
#include "app/PackageCommands.h"
#include "app/TFHaslo.h"
#include "app/TFmain.h"
#include "container/SealedStream.h"
#include "store/CompatiblePassword.h"
#include "store/PackageStore.h"

using namespace kadrix;

namespace {

// The password dialog, played: each showing gets the next text, with OK
// (or the next result when given).
void scriptPasswords(GuiFixture& f, QStringList texts, QList<int> results = {}) {
  TFHaslo* haslo = f.windows().FHaslo;
  f.dialogs->passwordScript = [haslo, texts, results, n = 0]() mutable {
    haslo->FormShow();
    haslo->Edit1->setText(n < texts.size() ? texts[n] : QString());
    const int result = n < results.size() ? results[n] : TFHaslo::kResultOK;
    ++n;
    return result;
  };
}

void openFile(GuiFixture& f, const QString& path) {
  f.dialogs->openAnswers.enqueue({path});
  trigger(f, "mnuOpen");
}

// A fixture whose container seals at the lowest cost, so the tests stay quick.
struct Fixture : GuiFixture {
  Fixture() { fmain().packageCommands->QuavS1.SetSealingCost(SealCost::Lowest()); }
  TQuavStreams& container() { return fmain().packageCommands->QuavS1; }
};

const QString kPassword = QStringLiteral("пароль i zażółć, 密码");

}  // namespace

class StrongSaveTest : public QObject {
  Q_OBJECT

 private slots:
  void menuItemsFollowTheEncryptedSave();
  void savesSealedAndOpensThroughThePasswordDialog();
  void refusesEmptyOrDifferingPasswords_data();
  void refusesEmptyOrDifferingPasswords();
  void sealedMarkCarriesOverUntilAProtectedSave();
  void compatibleSavesRefuseWeakenedPasswords_data();
  void compatibleSavesRefuseWeakenedPasswords();
};

void StrongSaveTest::menuItemsFollowTheEncryptedSave() {
  GuiFixture f;
  TFmain& w = f.fmain();
  for (const char* menu : {"mnuPakietMenu", "PopupMenu1"}) {
    const QMenu* m = w.findChild<QMenu*>(QString::fromLatin1(menu));
    QVERIFY(m != nullptr);
    const QList<QAction*> actions = m->actions();
    qsizetype tajny = -1;
    for (qsizetype i = 0; i < actions.size(); ++i) {
      if (actions[i]->text() == QStringLiteral("Zapis utajniony pakietu")) tajny = i;
    }
    QVERIFY(tajny >= 0 && tajny + 1 < actions.size());
    QAction* strong = actions[tajny + 1];
    QCOMPARE(strong->text(), QStringLiteral("Zapis silnie utajniony pakietu"));
    const QString hint = Hint::of(strong);
    QVERIFY(hint.startsWith(QLatin1Char('|')));
    QVERIFY(Hint::longHint(hint).contains(QStringLiteral("Starsze wersje programu nie otworzą")));
  }
  // A shortcut of its own, used by no other item.
  QAction* item = w.findChild<QAction*>(QStringLiteral("mnuZapisSilny"));
  QVERIFY(item != nullptr);
  QCOMPARE(item->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F5));
  for (QAction* other : w.findChildren<QAction*>()) {
    if (other != item) QVERIFY2(other->shortcut() != item->shortcut(), qPrintable(other->objectName()));
  }
}

void StrongSaveTest::savesSealedAndOpensThroughThePasswordDialog() {
  Fixture f;
  PackageStore& s = f.fmain().store();
  f.openPackage(3);
  const QString path = f.dir.filePath(QStringLiteral("silny.pak"));
  scriptPasswords(f, {kPassword, kPassword});
  saveAs(f, "mnuZapisSilny", path);
  QCOMPARE(f.dialogs->repeats, 1);
  QVERIFY(f.dialogs->messages.isEmpty());
  QVERIFY(f.dialogs->errors.isEmpty());
  const QByteArray file = readAll(path);
  QCOMPARE(static_cast<uint8_t>(file[1]), SealedStream::kSealedFlag);
  QVERIFY(!f.container().Sealed());  // cleared once the save has run

  // Opened through the same dialog; a wrong password is the usual message.
  f.openPackage(1);
  scriptPasswords(f, {QStringLiteral("zle")});
  openFile(f, path);
  QCOMPARE(f.dialogs->messages, QStringList{QString::fromUtf8(PackageCommands::kCorruptText)});
  QCOMPARE(s.count(), 1);
  QVERIFY(!f.container().Sealed());

  scriptPasswords(f, {kPassword});
  openFile(f, path);
  QCOMPARE(f.dialogs->messages.size(), 1);
  QCOMPARE(names(s), (QStringList{"p01", "p02", "p03"}));
  QVERIFY(f.container().Sealed());
  QVERIFY(!f.container().Encrypted());
  QCOMPARE(f.container().Key(), kPassword.toUtf8().toStdString());
}

void StrongSaveTest::refusesEmptyOrDifferingPasswords_data() {
  QTest::addColumn<QStringList>("typed");
  QTest::addColumn<QList<int>>("results");
  QTest::addColumn<QString>("message");
  const QString empty = QString::fromUtf8(PackageCommands::kEmptyStrongPasswordText);
  const QString differ = QString::fromUtf8(PackageCommands::kPasswordsDifferText);
  QTest::newRow("empty") << QStringList{QString(), QString()} << QList<int>{} << empty;
  QTest::newRow("typo") << QStringList{kPassword, kPassword + "x"} << QList<int>{} << differ;
  QTest::newRow("first cancelled") << QStringList{kPassword, kPassword} << QList<int>{TFHaslo::kResultCancel}
                                   << QString();
  QTest::newRow("second cancelled") << QStringList{kPassword, kPassword}
                                    << QList<int>{TFHaslo::kResultOK, TFHaslo::kResultCancel} << QString();
}

void StrongSaveTest::refusesEmptyOrDifferingPasswords() {
  QFETCH(QStringList, typed);
  QFETCH(QList<int>, results);
  QFETCH(QString, message);
  Fixture f;
  f.openPackage(2);
  scriptPasswords(f, typed, results);
  const QString path = f.dir.filePath(QStringLiteral("nie.pak"));
  f.dialogs->saveAnswers.enqueue(path);
  trigger(f, "mnuZapisSilny");
  QCOMPARE(f.dialogs->messages, message.isEmpty() ? QStringList{} : QStringList{message});
  QVERIFY(f.dialogs->fileDialogs.isEmpty());  // never got as far as the save dialog
  QVERIFY(!QFile::exists(path));
  QVERIFY(!f.container().Sealed());
}

void StrongSaveTest::sealedMarkCarriesOverUntilAProtectedSave() {
  Fixture f;
  f.openPackage(2);
  const QString sealed = f.dir.filePath(QStringLiteral("s.pak"));
  scriptPasswords(f, {kPassword, kPassword});
  saveAs(f, "mnuZapisSilny", sealed);
  scriptPasswords(f, {kPassword});
  openFile(f, sealed);
  QVERIFY(f.container().Sealed());

  // The plain save seals again, under the field's text taken whole.
  const QString plain = f.dir.filePath(QStringLiteral("jawny.pak"));
  saveAs(f, "mnuZapisJawny", plain);
  QCOMPARE(static_cast<uint8_t>(readAll(plain)[1]), SealedStream::kSealedFlag);
  QVERIFY(f.container().Sealed());

  // The encrypted save seals too (no silent step down), then clears the marks.
  const QString tajny = f.dir.filePath(QStringLiteral("tajny.pak"));
  scriptPasswords(f, {kPassword});
  saveAs(f, "mnuZapisTajny", tajny);
  QCOMPARE(static_cast<uint8_t>(readAll(tajny)[1]), SealedStream::kSealedFlag);
  QVERIFY(!f.container().Sealed());
  QVERIFY(!f.container().Encrypted());
  QVERIFY(f.dialogs->messages.isEmpty());

  for (const QString& path : {plain, tajny}) {
    f.openPackage(1);
    scriptPasswords(f, {kPassword});
    openFile(f, path);
    QCOMPARE(f.fmain().store().count(), 2);
  }
  QVERIFY(f.dialogs->messages.isEmpty());
  QVERIFY(f.dialogs->errors.isEmpty());
}

void StrongSaveTest::compatibleSavesRefuseWeakenedPasswords_data() {
  QTest::addColumn<QString>("password");
  QTest::addColumn<int>("fault");
  QTest::newRow("Cyrillic") << QStringLiteral("пароль") << int(CompatiblePasswordFault::OutsideCodePage);
  QTest::newRow("73 characters") << QString(73, u'a') << int(CompatiblePasswordFault::TooLong);
  QTest::newRow("257 characters") << QString(257, u'b') << int(CompatiblePasswordFault::TooLong);
  QTest::newRow("72 Polish characters")
      << QStringLiteral("zażółć gęślą jaźń ") + QString(54, u'z') << int(CompatiblePasswordFault::None);
}

void StrongSaveTest::compatibleSavesRefuseWeakenedPasswords() {
  QFETCH(QString, password);
  QFETCH(int, fault);
  const QString message = CompatiblePasswordMessage(static_cast<CompatiblePasswordFault>(fault));
  Fixture f;
  f.openPackage(2);
  const QString path = f.dir.filePath(QStringLiteral("zgodny.pak"));
  scriptPasswords(f, {password});
  saveAs(f, "mnuZapisTajny", path);
  if (message.isEmpty()) {
    QVERIFY(f.dialogs->messages.isEmpty());
    QCOMPARE(readAll(path).left(2), QByteArray("\x20\x2A"));
    return;
  }
  QCOMPARE(f.dialogs->messages, QStringList{message});
  QVERIFY(message.contains(QStringLiteral("silnie utajniony")));
  QVERIFY(!QFile::exists(path));
  // The mark stays, so the plain save refuses the same password too.
  f.dialogs->saveAnswers.clear();
  saveAs(f, "mnuZapisJawny", path);
  QCOMPARE(f.dialogs->messages, (QStringList{message, message}));
  QVERIFY(!QFile::exists(path));
}

QTEST_MAIN(StrongSaveTest)
#include "strong_save_test.moc"
