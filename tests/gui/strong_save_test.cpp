// SPDX-License-Identifier: GPL-3.0-or-later
// The protected saves through the windows: the menu items, new passwords
// asked twice, opening through a password dialog that names the file and
// asks again, the protection belonging to the package across opens, new
// packages and saves, and the compatible save refusing passwords that mode
// would weaken.

// Qt
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

// Local
#include "GuiFixture.h"
#include "app/CommandMenus.h"
#include "app/Hint.h"
#include "app/KadrixWindows.h"
#include "app/PackageCommands.h"
#include "app/TFHaslo.h"
#include "app/TFmain.h"
#include "container/SealedStream.h"
#include "display/widgets/BevelPanel.h"
#include "display/widgets/Look.h"
#include "platform/Messages.h"
#include "platform/ProcessGuard.h"
#include "store/CompatiblePassword.h"
#include "store/PackageDocument.h"
#include "store/PackageStore.h"

using namespace kadrix;

namespace {

// Exercises the package's protected saves and opens through the main window's menus.
// ScriptedDialogs answers every file, password, confirmation and progress dialog from queues
// filled before each action; openFile, for one, queues a path and then triggers mnuOpen, so
// passwords must be scripted before it. Most tests save a GuiFixture package to a file in the
// fixture's directory and read the file's byte 1. They compare it with 0x20 for plain, 0x2A for
// compatible and SealedStream::kSealedFlag for sealed saves. They then check the document's
// protection mode, the caption, and reopening with the right or a wrong password. Other tests
// cover the strong save's place in the menus, a session lock closing a protected package, the
// limits on compatible passwords, and how long package names are shortened in prompts and the hint
// line.
void openFile(GuiFixture& f, const QString& path) {
  f.dialogs->openAnswers.enqueue({path});
  trigger(f, "mnuOpen");
}

// A fixture whose container seals at the lowest cost, so the tests stay quick.
struct Fixture : GuiFixture {
  // The tests that save all use Fixture, and the cost is set at construction, before any save can
  // run.
  Fixture() { fmain().document().setSealingCost(SealCost::Lowest()); }
  PackageDocument& document() { return fmain().document(); }
};

// Mixes Cyrillic, Polish and CJK letters and is used only with the sealed save, since the
// compatible save refuses Cyrillic, as the compatible rows below show.
const QString kPassword = QStringLiteral("пароль i zażółć, 密码");

}  // namespace

class StrongSaveTest : public QObject {
  Q_OBJECT

 private slots:
  void menuItemsFollowTheEncryptedSave();
  void savesSealedAndOpensThroughThePasswordDialog();
  void refusesEmptyOrDifferingPasswords_data();
  void refusesEmptyOrDifferingPasswords();
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
  void sessionLockClosesAProtectedPackage_data();
  void sessionLockClosesAProtectedPackage();
  void protectionBelongsToThePackage_data();
  void protectionBelongsToThePackage();
  void compatibleSavesRefuseWeakenedPasswords_data();
  void compatibleSavesRefuseWeakenedPasswords();
  void longPackageNamesAreShortenedInTheirMiddle();
};

void StrongSaveTest::menuItemsFollowTheEncryptedSave() {
  GuiFixture f;
  TFmain& w = f.fmain();
  // Both the package menu and the popup must list the strong save directly after the ordinary
  // protected save.
  for (const char* menu : {"mnuPakietMenu", "PopupMenu1"}) {
    const QMenu* m = w.findChild<QMenu*>(QString::fromLatin1(menu));
    QVERIFY(m != nullptr);
    const QList<QAction*> actions = m->actions();
    qsizetype tajny = -1;
    for (qsizetype i = 0; i < actions.size(); ++i) {
      // If the text occurs more than once the last one counts, since the loop keeps overwriting
      // tajny.
      if (actions[i]->text() == QStringLiteral("Zapis utajniony pakietu")) tajny = i;
    }
    // The item must be found and must have an item after it, or actions[tajny + 1] would read past
    // the list.
    QVERIFY(tajny >= 0 && tajny + 1 < actions.size());
    QAction* strong = actions[tajny + 1];
    QCOMPARE(strong->text(), QStringLiteral("Zapis silnie utajniony pakietu"));
    const QString hint = Hint::of(strong);
    // The hint must start with '|', and its long part, as Hint::longHint gives it, must say that
    // older versions of the program won't open the file.
    QVERIFY(hint.startsWith(QLatin1Char('|')));
    QVERIFY(Hint::longHint(hint).contains(QStringLiteral("Starsze wersje programu nie otworzą")));
  }
  // A shortcut of its own, used by no other item.
  QAction* item = w.findChild<QAction*>(QStringLiteral("mnuZapisSilny"));
  QVERIFY(item != nullptr);
  QCOMPARE(item->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F5));
  // Every QAction in the window is compared, so Shift+F5 may appear on no other item; a clash
  // prints that item's object name.
  for (QAction* other : w.findChildren<QAction*>()) {
    if (other != item) QVERIFY2(other->shortcut() != item->shortcut(), qPrintable(other->objectName()));
  }
}

void StrongSaveTest::savesSealedAndOpensThroughThePasswordDialog() {
  Fixture f;
  PackageStore& s = f.fmain().store();
  f.openPackage(3);
  const QString path = f.dir.filePath(QStringLiteral("silny.pak"));
  // Two copies, because a new password is asked for and then repeated; repeats counts the one
  // repeat prompt.
  scriptPasswords(f, {kPassword, kPassword});
  saveAs(f, "mnuZapisSilny", path);
  QCOMPARE(f.dialogs->repeats, 1);
  QVERIFY(f.dialogs->messages.isEmpty());
  QVERIFY(f.dialogs->errors.isEmpty());
  const QByteArray file = readAll(path);
  // Byte 1 of the file holds the protection flag.
  QCOMPARE(static_cast<uint8_t>(file[1]), SealedStream::kSealedFlag);
  // The package is sealed from now on; the container keeps no key.
  using Mode = PackageDocument::Protection::Mode;
  QCOMPARE(f.fmain().document().protection().mode, Mode::Sealed);
  QVERIFY(caption(f.fmain()).endsWith(QStringLiteral(" — silnie utajniony")));

  // Opened through a dialog naming the file; a wrong password is asked for
  // again, three times in all, then the usual message.
  f.openPackage(1);
  f.dialogs->passwordPrompts.clear();
  // Three different wrong passwords use up the three tries; the first prompt names the file, and
  // the two retries say the password was wrong.
  scriptPasswords(f, {QStringLiteral("zle"), QStringLiteral("źle"), QStringLiteral("zle!")});
  openFile(f, path);
  QCOMPARE(f.dialogs->passwordPrompts,
           (QStringList{QString::fromUtf8("Hasło pakietu „silny.pak”"),
                        QString::fromUtf8("Złe hasło. Spróbuj jeszcze raz: „silny.pak”"),
                        QString::fromUtf8("Złe hasło. Spróbuj jeszcze raz: „silny.pak”")}));
  // After the third failure the message is kCorruptText, and the plain package stays.
  QCOMPARE(f.dialogs->messages, QStringList{QString::fromUtf8(PackageCommands::kCorruptText)});
  QCOMPARE(s.count(), 1);
  QCOMPARE(f.fmain().document().protection().mode, Mode::Plain);

  // The second try opens it; the password field is emptied afterwards.
  f.dialogs->messages.clear();
  // One wrong password and then the right one: the retry opens the three pictures p01–p03.
  scriptPasswords(f, {QStringLiteral("zle"), kPassword});
  openFile(f, path);
  QVERIFY(f.dialogs->messages.isEmpty());
  QCOMPARE(names(s), (QStringList{"p01", "p02", "p03"}));
  QCOMPARE(f.fmain().document().protection().mode, Mode::Sealed);
  // The document keeps the password as its UTF-8 bytes.
  QVERIFY(f.fmain().document().protection().key == kPassword.toUtf8().toStdString());
  QVERIFY(f.fmain().typedPassword().isEmpty());

  // While the key is derived the progress is a busy one, and its Anuluj
  // gives the open up at once.
  f.openPackage(2);
  f.dialogs->progresses.clear();
  scriptPasswords(f, {kPassword});
  // Any progress with no maximum, the busy kind, is cancelled as soon as it appears; the callback
  // is cleared right after so later opens run to the end.
  f.dialogs->cancelProgress = [](const ScriptedDialogs::ProgressRecord& p) { return p.maximum == 0; };
  openFile(f, path);
  f.dialogs->cancelProgress = nullptr;
  QVERIFY(f.dialogs->messages.isEmpty());
  QCOMPARE(s.count(), 2);
  QCOMPARE(f.dialogs->progresses.size(), 1);
  // Only one progress was shown and it was the busy one, so the open stopped while the key was
  // derived and the two-picture package stayed.
  QCOMPARE(f.dialogs->progresses[0].maximum, int64_t{0});

  // Anuluj in the password dialog ends the open quietly.
  f.openPackage(2);
  // The cancel result answers the first prompt, so the open ends before the typed password is
  // used.
  scriptPasswords(f, {kPassword}, {TFHaslo::kResultCancel});
  openFile(f, path);
  QVERIFY(f.dialogs->messages.isEmpty());
  QCOMPARE(s.count(), 2);
  QCOMPARE(f.fmain().document().protection().mode, Mode::Plain);
}

void StrongSaveTest::refusesEmptyOrDifferingPasswords_data() {
  QTest::addColumn<QString>("item");
  QTest::addColumn<QStringList>("typed");
  QTest::addColumn<QList<int>>("results");
  QTest::addColumn<QString>("message");
  // Each row expects one of these two messages, or none when a prompt was cancelled.
  const QString empty = QString::fromUtf8(PackageCommands::kEmptyStrongPasswordText);
  const QString differ = QString::fromUtf8(PackageCommands::kPasswordsDifferText);
  // Both saves that set a new password ask for it twice.
  const QString zgodne = QStringLiteral("zażółć");
  for (const auto& [item, password] :
       {std::pair{"mnuZapisSilny", kPassword}, std::pair{"mnuZapisTajny", zgodne}}) {
    const QString at = QLatin1String(" (") + QLatin1String(item) + QLatin1Char(')');
    // Row names carry the item, as in "empty (mnuZapisSilny)", so the rows of the two loop passes
    // stay distinct.
    QTest::newRow(qPrintable("empty" + at))
        << item << QStringList{QString(), QString()} << QList<int>{} << empty;
    QTest::newRow(qPrintable("typo" + at))
        << item << QStringList{password, password + "x"} << QList<int>{} << differ;
    // Cancelling the first or the second prompt ends the save with no message.
    QTest::newRow(qPrintable("first cancelled" + at))
        << item << QStringList{password, password} << QList<int>{TFHaslo::kResultCancel} << QString();
    QTest::newRow(qPrintable("second cancelled" + at))
        << item << QStringList{password, password} << QList<int>{TFHaslo::kResultOK, TFHaslo::kResultCancel}
        << QString();
  }
}

void StrongSaveTest::refusesEmptyOrDifferingPasswords() {
  QFETCH(QString, item);
  QFETCH(QStringList, typed);
  QFETCH(QList<int>, results);
  QFETCH(QString, message);
  Fixture f;
  f.openPackage(2);
  scriptPasswords(f, typed, results);
  const QString path = f.dir.filePath(QStringLiteral("nie.pak"));
  // A save path is queued so that, had the command reached the file dialog, it would have written
  // there; the checks below show it never did.
  f.dialogs->saveAnswers.enqueue(path);
  trigger(f, qPrintable(item));
  // An empty expected message stands for no message at all, not for one empty string.
  QCOMPARE(f.dialogs->messages, message.isEmpty() ? QStringList{} : QStringList{message});
  QVERIFY(f.dialogs->fileDialogs.isEmpty());  // never got as far as the save dialog
  QVERIFY(!QFile::exists(path));
  // The refused save must leave the document unprotected and no typed password behind.
  QCOMPARE(f.fmain().document().protection().mode, PackageDocument::Protection::Mode::Plain);
  QVERIFY(f.fmain().typedPassword().isEmpty());
}

void StrongSaveTest::protectionBelongsToThePackage_data() {
  QTest::addColumn<QString>("steps");
  QTest::addColumn<QString>("mode");  // of the file written last
  QTest::addColumn<QString>("password");
  // Steps: C:pw and S:pw save under a new password (compatible, sealed);
  // P the plain save, P:keep / P:remove / P:cancel its answer for a
  // protected package; Q the save of the unsaved-changes question; O:pw
  // opens the file; N makes a new package of one picture.
  QTest::newRow("new after a compatible one, plain save") << "C:lato O:lato N P"
                                                          << "plain"
                                                          << "";
  QTest::newRow("new after a compatible one, question's save") << "C:lato O:lato N Q"
                                                               << "plain"
                                                               << "";
  QTest::newRow("new after a sealed one, question's save") << "S:zima O:zima N Q"
                                                           << "plain"
                                                           << "";
  // The question's save over the package's own file keeps its compatible protection and password.
  QTest::newRow("compatible, over its own file") << "C:lato O:lato Q"
                                                 << "compatible"
                                                 << "lato";
  QTest::newRow("compatible, plain save keeps") << "C:lato O:lato P:keep"
                                                << "compatible"
                                                << "lato";
  QTest::newRow("compatible, plain save removes") << "C:lato O:lato P:remove"
                                                  << "plain"
                                                  << "";
  // P:cancel comes right after C, whose save already made the package compatible, so the file is
  // left as C wrote it.
  QTest::newRow("compatible, plain save cancelled") << "C:lato P:cancel"
                                                    << "compatible"
                                                    << "lato";
  QTest::newRow("sealed, plain save keeps") << "S:zima O:zima P:keep"
                                            << "sealed"
                                            << "zima";
  // A compatible password set over a sealed package replaces the sealed protection.
  QTest::newRow("sealed, then a compatible password") << "S:zima O:zima C:wiosna"
                                                      << "compatible"
                                                      << "wiosna";
  // S right after C, then Q: the question's save carries the latest protection, sealed with zima.
  QTest::newRow("compatible, then sealed, question's save") << "C:lato S:zima Q"
                                                            << "sealed"
                                                            << "zima";
}

void StrongSaveTest::protectionBelongsToThePackage() {
  QFETCH(QString, steps);
  QFETCH(QString, mode);
  QFETCH(QString, password);
  Fixture f;
  // commands lets the Q step run the save that the unsaved-changes question runs, without the
  // question.
  PackageCommands& commands = *f.fmain().packageCommands;
  f.openPackage(2);
  const QString path = f.dir.filePath(QStringLiteral("k.pak"));
  for (const QString& step : steps.split(QLatin1Char(' '))) {
    const QString kind = step.section(QLatin1Char(':'), 0, 0);
    // section(':', 1) is empty for steps with no colon, such as N, Q and a bare P.
    const QString arg = step.section(QLatin1Char(':'), 1);
    // The queue is refilled each step so that an answer left unused by one step isn't taken by the
    // next.
    f.dialogs->confirmAnswers.clear();
    f.dialogs->confirmAnswers.enqueue(true);  // replacing a file other than the package's own
    if (kind == QLatin1String("C") || kind == QLatin1String("S")) {
      scriptPasswords(f, {arg, arg});
      saveAs(f, kind == QLatin1String("C") ? "mnuZapisTajny" : "mnuZapisSilny", path);
    } else if (kind == QLatin1String("P")) {
      static const QMap<QString, ProtectionAnswer> answers = {
          {QStringLiteral("keep"), ProtectionAnswer::Keep},
          {QStringLiteral("remove"), ProtectionAnswer::Remove},
          {QStringLiteral("cancel"), ProtectionAnswer::Cancel}};
      // A bare P queues no answer and expects no protection question; protectionQuestions is never
      // cleared, which works because each row holds at most one P with an answer.
      if (!arg.isEmpty()) f.dialogs->protectionAnswers.enqueue(answers.value(arg));
      saveAs(f, "mnuZapisJawny", path);
      QCOMPARE(f.dialogs->protectionQuestions.size(), arg.isEmpty() ? 0 : 1);
    } else if (kind == QLatin1String("Q")) {
      f.dialogs->saveAnswers.enqueue(path);
      // Q saves with the carried protection to the queued path and must report success.
      QVERIFY(commands.file().save(PasswordQuestions::Save::Carried));
    } else if (kind == QLatin1String("O")) {
      scriptPasswords(f, {arg});
      openFile(f, path);
    } else if (kind == QLatin1String("N")) {
      // N discards the open changes, names the new package nowy and adds one picture, so the new
      // package holds a single picture.
      f.dialogs->saveChangesAnswers.enqueue(SaveChangesAnswer::Discard);
      f.dialogs->inputAnswers.enqueue(QStringLiteral("nowy"));
      trigger(f, "mnuNowy");
      f.dialogs->openAnswers.enqueue({f.writePicture(5)});
      trigger(f, "mnuDodaj");
    }
    // Unused save answers are dropped so they can't serve the next step's dialog.
    f.dialogs->saveAnswers.clear();
  }
  QVERIFY2(f.dialogs->messages.isEmpty(), qPrintable(f.dialogs->messages.join('|')));
  const QMap<QString, uint8_t> flags = {
      {"plain", 0x20}, {"compatible", 0x2A}, {"sealed", SealedStream::kSealedFlag}};
  // Byte 1 of the last file written is matched against the mode's flag: compatible expects 0x2A.
  QCOMPARE(static_cast<uint8_t>(readAll(path)[1]), flags.value(mode));
  // The caption shows the protection of the package on screen.
  const QString words = mode == QLatin1String("plain")        ? QString()
                        : mode == QLatin1String("compatible") ? QString::fromUtf8(Messages::kModeCompatible)
                                                              : QString::fromUtf8(Messages::kModeSealed);
  // The caption is the path, followed for a protected package by " — " and the mode's words.
  QCOMPARE(caption(f.fmain()), words.isEmpty() ? path : path + QStringLiteral(" — ") + words);

  // The file opens with its own password, and no other.
  f.openPackage(1);
  if (!password.isEmpty()) {
    // A wrong password and two empty ones use up the three tries.
    scriptPasswords(f, {password + QLatin1Char('x'), QString(), QString()});
    openFile(f, path);
    QCOMPARE(f.fmain().store().count(), 1);
    f.dialogs->messages.clear();
  }
  scriptPasswords(f, {password});
  openFile(f, path);
  QVERIFY(f.dialogs->messages.isEmpty());
  // A good open replaces the one-picture package; only rows with N saved a package of one picture,
  // where the count can't tell.
  QVERIFY(f.fmain().store().count() > 1 || steps.contains(QLatin1Char('N')));
  QVERIFY(f.dialogs->errors.isEmpty());
}

void StrongSaveTest::sessionLockClosesAProtectedPackage_data() {
  QTest::addColumn<bool>("protectedPackage");
  QTest::addColumn<bool>("unsaved");
  QTest::addColumn<bool>("closeOnLock");  // the setting
  QTest::addColumn<bool>("closed");
  // Only a protected package with no unsaved changes and the setting on is closed.
  QTest::newRow("protected") << true << false << true << true;
  QTest::newRow("protected, unsaved changes") << true << true << true << false;
  QTest::newRow("protected, setting off") << true << false << false << false;
  QTest::newRow("plain") << false << false << true << false;
}

void StrongSaveTest::sessionLockClosesAProtectedPackage() {
  QFETCH(bool, protectedPackage);
  QFETCH(bool, unsaved);
  QFETCH(bool, closeOnLock);
  QFETCH(bool, closed);
  // The close-on-lock setting is written to the user's native settings and synced before the
  // fixture is built.
  QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kadrix"),
                     QStringLiteral("Kadrix"));
  settings.setValue(QString::fromLatin1(CloseOnLock::kCloseOnLockKey), closeOnLock);
  settings.sync();
  Fixture f;
  TFmain& w = f.fmain();
  PackageCommands& commands = *w.packageCommands;
  f.openPackage(3);
  const QString path = f.dir.filePath(QStringLiteral("k.pak"));
  if (protectedPackage) {
    scriptPasswords(f, {kPassword, kPassword});
    saveAs(f, "mnuZapisSilny", path);
  } else {
    saveAs(f, "mnuZapisJawny", path);
  }
  if (unsaved) {
    // Adding a picture after the save leaves unsaved changes, and the package has 4.
    f.dialogs->openAnswers.enqueue({f.writePicture(4)});
    trigger(f, "mnuDodaj");
  }
  const QString shownBefore = caption(w);
  // The copy fills the clipboard and the thumbnail cache, so both can be seen to empty when the
  // package closes.
  w.selectPictures({1, 2}, 1);  // two marked: both copied
  trigger(f, "mnuKopiuj");
  QVERIFY(w.model().thumbnails().cache().size() > 0);
  commands.sessionLocked();
  // The setting is removed right after the lock so it doesn't carry over to later rows.
  settings.remove(QString::fromLatin1(CloseOnLock::kCloseOnLockKey));

  const QString hint = child<QLabel>(w, "lblHint")->text();
  QVERIFY(f.dialogs->messages.isEmpty());
  if (closed) {
    QVERIFY(!w.store().hasPackage());
    QCOMPARE(w.store().count(), 0);
    // The closed package leaves the window as with no package: the default caption, plain
    // protection and brak in the package label.
    QCOMPARE(caption(w), QString::fromLatin1(TFmain::kCaption));
    QCOMPARE(f.fmain().document().protection().mode, PackageDocument::Protection::Mode::Plain);
    // The hint names the file by its name alone, k.pak, not by its full path.
    QCOMPARE(hint, QString::fromUtf8(Messages::kClosedOnLock).arg(QStringLiteral("k.pak")));
    QCOMPARE(child<QLabel>(w, "lblPakiet")->text(), QStringLiteral("brak"));
    // None of the five name labels may keep the selected colour.
    for (uint8_t j = 0; j < 5; ++j)
      QVERIFY(w.Pnom(j)->palette().color(QPalette::Window) != look::kSelectedName);
    // The copy of its picture went with it, and so did its thumbnails.
    QVERIFY(commands.clipboard().paste().empty());
    QCOMPARE(w.model().thumbnails().cache().size(), size_t(0));
    // processDumpable is true again once the protected package is gone; the branch that keeps the
    // package expects it false while a protected one stays.
    QVERIFY(processDumpable());
    // Opened again with its password, whole.
    scriptPasswords(f, {kPassword});
    openFile(f, path);
    // Closed rows never had the unsaved fourth picture, so the reopened package holds 3.
    QCOMPARE(w.store().count(), 3);
    return;
  }
  QCOMPARE(w.store().count(), unsaved ? 4 : 3);
  QCOMPARE(caption(w), shownBefore);
  // A protected package kept open leaves processDumpable false; a plain package leaves it true.
  QCOMPARE(processDumpable(), !protectedPackage);
  // The kept-on-lock notice is expected only when the setting asked for a close that the unsaved
  // changes stopped.
  if (protectedPackage && unsaved && closeOnLock) {
    QCOMPARE(hint, QString::fromUtf8(Messages::kKeptOnLock).arg(QStringLiteral("k.pak")));
  }
}

void StrongSaveTest::compatibleSavesRefuseWeakenedPasswords_data() {
  QTest::addColumn<QString>("password");
  QTest::addColumn<int>("fault");
  QTest::newRow("Cyrillic") << QStringLiteral("пароль") << int(CompatiblePasswordFault::OutsideCodePage);
  // 73 is one past the 72 characters that the last row shows are accepted; 257 is well past it.
  QTest::newRow("73 characters") << QString(73, u'a') << int(CompatiblePasswordFault::TooLong);
  QTest::newRow("257 characters") << QString(257, u'b') << int(CompatiblePasswordFault::TooLong);
  // 18 characters of Polish words plus 54 z make exactly 72. Its nine Polish letters take two
  // bytes each in UTF-8, giving 81 bytes, so the limit isn't on UTF-8 length.
  QTest::newRow("72 Polish characters")
      << QStringLiteral("zażółć gęślą jaźń ") + QString(54, u'z') << int(CompatiblePasswordFault::None);
}

void StrongSaveTest::compatibleSavesRefuseWeakenedPasswords() {
  QFETCH(QString, password);
  QFETCH(int, fault);
  // The message for None is empty, and that case is a save that must go through.
  const QString message = CompatiblePasswordMessage(static_cast<CompatiblePasswordFault>(fault));
  Fixture f;
  f.openPackage(2);
  const QString path = f.dir.filePath(QStringLiteral("zgodny.pak"));
  scriptPasswords(f, {password, password});
  saveAs(f, "mnuZapisTajny", path);
  if (message.isEmpty()) {
    QVERIFY(f.dialogs->messages.isEmpty());
    // A compatible file starts with 0x20, followed by the 0x2A flag.
    QCOMPARE(readAll(path).left(2), QByteArray("\x20\x2A"));
    return;
  }
  QCOMPARE(f.dialogs->messages, QStringList{message});
  // The refusal points to the strong save by naming it.
  QVERIFY(message.contains(QStringLiteral("silnie utajniony")));
  QVERIFY(!QFile::exists(path));
  // The refusal changed nothing: the plain save still writes a plain file.
  f.dialogs->saveAnswers.clear();
  saveAs(f, "mnuZapisJawny", path);
  // The plain save adds no message; the list still holds just the refusal.
  QCOMPARE(f.dialogs->messages, QStringList{message});
  QCOMPARE(readAll(path).left(2), QByteArray("\x20\x20"));
}

// A long package name is shortened in its middle where a line names it (the
// password dialog's prompt, the hint line's notice after a lock): the words
// around it stay whole and the line fits its room.
void StrongSaveTest::longPackageNamesAreShortenedInTheirMiddle() {
  Fixture f;
  TFmain& w = f.fmain();
  // The window is shown so the labels have real widths to fit.
  w.show();
  const QString name = QStringLiteral("wakacje-nad-morzem-i-w-gorach-z-rodzina-i-przyjaciolmi-lato-2026.pak");
  TFHaslo* haslo = f.windows().FHaslo;
  const auto shownFor = [haslo](const QString& prompt) {
    QString shown;
    // The timer fires inside showModal's event loop while the dialog is up. It reads the shown
    // prompt, checks that the full prompt is kept as Edit1's accessible description, and closes
    // the dialog.
    QTimer::singleShot(0, haslo, [&] {
      shown = haslo->StaticText1->text();
      QCOMPARE(haslo->Edit1->accessibleDescription(), prompt);
      haslo->reject();
    });
    haslo->showModal(prompt);
    const QFontMetrics metrics = haslo->StaticText1->fontMetrics();
    // A prompt wider than its label comes back empty, so the text checks below fail for a line
    // that doesn't fit.
    return metrics.horizontalAdvance(shown) <= haslo->StaticText1->width() ? shown : QString();
  };
  // The first prompt has room for the name's two ends; the retry's sentence
  // leaves less, and it stays whole.
  const QString first = shownFor(QString::fromUtf8(Messages::kPasswordForPackage).arg(name));
  QVERIFY2(first.startsWith(QString::fromUtf8("Hasło pakietu „wak")), qPrintable(first));
  // U+2026 is the ellipsis standing for the name's cut middle.
  QVERIFY2(first.endsWith(QString::fromUtf8(".pak”")) && first.contains(QChar(0x2026)), qPrintable(first));
  const QString retry = shownFor(QString::fromUtf8(Messages::kWrongPasswordForPackage).arg(name));
  QVERIFY2(retry.startsWith(QString::fromUtf8("Złe hasło. Spróbuj jeszcze raz: „")), qPrintable(retry));
  // The retry's sentence leaves less room; only its start and the closing quote are checked.
  QVERIFY2(retry.endsWith(QString::fromUtf8("”")), qPrintable(retry));
  QCOMPARE(haslo->Edit1->accessibleDescription(), QString());  // the whole prompt only while asked

  w.showNotice(QString::fromUtf8(Messages::kClosedOnLock).arg(name));
  const QLabel* line = child<QLabel>(w, "lblHint");
  QVERIFY(line->text().startsWith(QString::fromUtf8("Sesja zablokowana: pakiet „wak")));
  QVERIFY(line->text().endsWith(QString::fromUtf8("Otwórz go ponownie, podając hasło.")));
  // The hint's text must end before the right edge of its parent's contents.
  QVERIFY(line->fontMetrics().horizontalAdvance(line->text()) <=
          line->parentWidget()->contentsRect().right() - line->x());
}

QTEST_MAIN(StrongSaveTest)
#include "strong_save_test.moc"
