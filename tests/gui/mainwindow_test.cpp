// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: start-up state, layout and placement, the hint line,
// the error report, and ending the program while a command waits in a
// modal window.

// Qt
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTimer>

// Local
#include "GuiFixture.h"
#include "app/ErrorReport.h"
#include "app/Hint.h"
#include "app/QtDialogs.h"
#include "app/ShortcutRouter.h"
#include "app/TFHaslo.h"
#include "app/TFPomoc.h"
#include "app/TFmain.h"
#include "app/TForm2.h"
#include "display/widgets/BevelPanel.h"
#include "display/widgets/PictureView.h"
#include "display/widgets/StripView.h"
#include "display/widgets/ThumbnailStrip.h"

using namespace kadrix;

namespace {

// Sends the enter event directly at the widget's local point (1, 1), so the hint line reacts as if
// the mouse arrived there without moving a real pointer.
void enter(QWidget* widget) {
  QEnterEvent event(QPointF(1, 1), QPointF(1, 1), widget->mapToGlobal(QPointF(1, 1)));
  QApplication::sendEvent(widget, &event);
}

// A bare Leave event is enough for the hint line to treat the pointer as gone from the widget.
void leave(QWidget* widget) {
  QEvent event(QEvent::Leave);
  QApplication::sendEvent(widget, &event);
}

}  // namespace

// Each test builds its own GuiFixture, so windows, dialogs and package state never carry over from
// one test to the next.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void startsEmptyWithInitialTexts();
  // QtTest runs each slot that has a matching _data slot once per row, fetching that row's columns
  // with QFETCH.
  void controlsSitAtTheirPlaces_data();
  void controlsSitAtTheirPlaces();
  void placement_data();
  void placement();
  void placedOnThePrimaryScreen();
  void hintLineFollowsTheMouse();
  void hintLineOverMenuItems_data();
  void hintLineOverMenuItems();
  void tooltipsRepeatTheHints();
  void everyWindowOpensThePopupMenu_data();
  void everyWindowOpensThePopupMenu();
  void shortcutsReachTheirItems_data();
  void shortcutsReachTheirItems();
  void errorReportAddsFullStop_data();
  void errorReportAddsFullStop();
  void endingWhilePasswordDialogWaitsCancelsTheCommand();
};

// The window starts fixed-size, since its minimum equals its maximum, with only a close button,
// and shows the placeholder texts until a package is opened.
void MainWindowTest::startsEmptyWithInitialTexts() {
  GuiFixture f;
  TFmain& fmain = f.fmain();
  QCOMPARE(fmain.windowTitle(), QStringLiteral("Kadrix wer. 1.0"));
  QCOMPARE(fmain.centralWidget()->size(), QSize(890, 206));
  QCOMPARE(fmain.minimumSize(), fmain.maximumSize());
  const Qt::WindowFlags flags = fmain.windowFlags();
  QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
  QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
  QVERIFY(flags & Qt::WindowCloseButtonHint);
  QCOMPARE(child<QLineEdit>(fmain, "edIlosc")->text(), QStringLiteral("00"));
  QCOMPARE(child<QLineEdit>(fmain, "edNazwa")->text(), QStringLiteral("brak"));
  QCOMPARE(child<QLineEdit>(fmain, "edRoz")->text(), QStringLiteral("brak"));
  QCOMPARE(child<QLineEdit>(fmain, "edRozmiar")->text(), QStringLiteral("00"));
  QCOMPARE(child<QLabel>(fmain, "lblPakiet")->text(), QStringLiteral("brak"));
  QCOMPARE(child<QLabel>(fmain, "lblHint")->text(), QString());
  QVERIFY(!child<QLabel>(fmain, "lblHaslo")->isVisible());
  QCOMPARE(fmain.CurrentIndex(), 0);
  // Five cells, numbered 0 to 4, each with an empty caption and number label before any package is
  // open.
  for (uint8_t i = 0; i < 5; ++i) {
    QCOMPARE(fmain.Pnom(i)->caption(), QString());
    QCOMPARE(fmain.Lbnum(i)->text(), QString());
  }
  // The count takes no typing; the next refresh sets it.
  child<QLineEdit>(fmain, "edIlosc")->setFocus();
  // The keystroke is refused, so the field keeps "00"; only a refresh writes the count.
  QTest::keyClicks(child<QLineEdit>(fmain, "edIlosc"), QStringLiteral("7"));
  QCOMPARE(child<QLineEdit>(fmain, "edIlosc")->text(), QStringLiteral("00"));
  // After a two-picture package opens, the refresh writes "2" with no zero padding, unlike the
  // initial "00".
  f.openPackage(2);
  QCOMPARE(child<QLineEdit>(fmain, "edIlosc")->text(), QStringLiteral("2"));
}

// The rectangles are in each control's parent's coordinates. The strip's cells are 160 wide from x
// = 45, so the fifth caption Pnom4 starts at 45 + 4 * 160 = 685, and SBDpage starts at 45 + 800 +
// 1 = 846. The bottom panels start at y = 180 = 32 + 148, under Panel1.
void MainWindowTest::controlsSitAtTheirPlaces_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("geometry");
  QTest::newRow("Panel2") << "Panel2" << QRect(0, 0, 890, 32);
  QTest::newRow("edNazwa") << "edNazwa" << QRect(290, 8, 103, 18);
  QTest::newRow("edRozmiar") << "edRozmiar" << QRect(584, 8, 185, 18);
  QTest::newRow("Panel1") << "Panel1" << QRect(0, 32, 890, 148);
  QTest::newRow("SBGdeb") << "SBGdeb" << QRect(3, 98, 40, 48);
  QTest::newRow("PBxIma") << "PBxIma" << QRect(45, 2, 800, 120);
  QTest::newRow("VShape") << "VShape" << QRect(45, 2, 160, 120);
  QTest::newRow("SBDpage") << "SBDpage" << QRect(846, 50, 40, 48);
  QTest::newRow("Pnom4") << "Pnom4" << QRect(685, 124, 160, 21);
  QTest::newRow("pnlLewy") << "pnlLewy" << QRect(0, 180, 209, 26);
  QTest::newRow("Panel4") << "Panel4" << QRect(212, 180, 676, 26);
}

// findChild searches the whole tree by object name, so controls nested inside panels are found as
// well.
void MainWindowTest::controlsSitAtTheirPlaces() {
  QFETCH(QString, name);
  QFETCH(QRect, geometry);
  GuiFixture f;
  const QWidget* control = f.fmain().findChild<QWidget*>(name);
  QVERIFY(control != nullptr);
  QCOMPARE(control->geometry(), geometry);
}

// The rows agree with a frame placed 20 pixels from the screen's right edge and 60 from its
// bottom, relative to the screen's own origin. For 1024 x 768: x = 1024 - 898 - 20 = 106 and y =
// 768 - 252 - 60 = 456. On an 800-wide screen x becomes -118 and is not clamped.
void MainWindowTest::placement_data() {
  QTest::addColumn<QRect>("screen");
  QTest::addColumn<QSize>("frame");
  QTest::addColumn<QPoint>("topLeft");
  QTest::newRow("1024 x 768") << QRect(0, 0, 1024, 768) << QSize(898, 252) << QPoint(106, 456);
  QTest::newRow("narrower than the window: no correction")
      << QRect(0, 0, 800, 600) << QSize(898, 252) << QPoint(-118, 288);
  QTest::newRow("primary screen right of another")
      << QRect(1920, 0, 1280, 1024) << QSize(898, 252) << QPoint(1920 + 362, 712);
}

// The placement is a pure function of screen and frame, so no window is needed here.
void MainWindowTest::placement() {
  QFETCH(QRect, screen);
  QFETCH(QSize, frame);
  QFETCH(QPoint, topLeft);
  QCOMPARE(MainWindowLayout::bottomRightPlacement(screen, frame), topLeft);
}

// The same 60-pixel bottom margin as in the placement rows, checked on a real window.
void MainWindowTest::placedOnThePrimaryScreen() {
  GuiFixture f;
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QRect frame = f.fmain().frameGeometry();
  // The test platform nudges windows that stick out sideways; the height
  // fits, so the bottom edge is exact.
  QCOMPARE(frame.y() + frame.height(), screen.y() + screen.height() - 60);
}

// Hints of the password dialog's controls appear on the main window's lblHint, and leaving a
// control clears the line.
void MainWindowTest::hintLineFollowsTheMouse() {
  GuiFixture f;
  TFmain& fmain = f.fmain();
  TFHaslo* haslo = f.windows().FHaslo;
  haslo->show();
  // Over the password dialog's controls, shown in the main window.
  enter(haslo->btnAnuluj);
  QCOMPARE(child<QLabel>(fmain, "lblHint")->text(),
           QStringLiteral("Anuluje wprowadzone wyżej znaki i zamyka to okno"));
  leave(haslo->btnAnuluj);
  QCOMPARE(child<QLabel>(fmain, "lblHint")->text(), QString());
  enter(haslo->Edit1);
  QCOMPARE(child<QLabel>(fmain, "lblHint")->text(),
           QStringLiteral("Wprowadzane znaki hasła - dowolne. Ich długość również dowolna"));
  haslo->hide();
  // Controls without a hint, whose parents have none, empty the line.
  for (QWidget* plain : std::initializer_list<QWidget*>{
           child<QLabel>(fmain, "StaticText1"), child<QLabel>(fmain, "lblHint"), f.windows().FPomoc->Memo1}) {
    // A known hint is set first on each pass, so entering the plain control has to actively empty
    // the line rather than find it already empty.
    enter(f.windows().FPomoc->bitZamknij);
    QCOMPARE(child<QLabel>(fmain, "lblHint")->text(), QStringLiteral("Zamyka okno pomocy"));
    enter(plain);
    QCOMPARE(child<QLabel>(fmain, "lblHint")->text(), QString());
  }
}

// One item from each kind of menu: the popup menu, a menu under the main menu, and an item on the
// menu bar itself.
void MainWindowTest::hintLineOverMenuItems_data() {
  QTest::addColumn<QString>("item");
  QTest::addColumn<QString>("hint");
  QTest::newRow("popup") << "pupKopiuj"
                         << QString::fromUtf8(
                                "Kopiuje wybrany obraz, który może być wstawiony w dowolne miejsce");
  QTest::newRow("main menu")
      << "mnuUsun"
      << QString::fromUtf8(
             "Zaznaczony obraz zostaje z pakietu usunięty. Pakiet powinien być zapisany aby ....");
  QTest::newRow("menu bar") << "mnuKoniec"
                            << QString::fromUtf8(
                                   "Koniec pracy z programem i powrót do systemu operacyjnego komputera.");
}

// When the action's parent is a QMenu, that menu is shown and the item made active as a hover
// would. Otherwise the item sits on the menu bar, which is given the action directly.
void MainWindowTest::hintLineOverMenuItems() {
  QFETCH(QString, item);
  QFETCH(QString, hint);
  GuiFixture f;
  TFmain& fmain = f.fmain();
  QAction* action = fmain.menus->action(item);
  QVERIFY(action != nullptr);
  auto* menu = qobject_cast<QMenu*>(action->parent());
  if (menu != nullptr) {
    menu->popup(fmain.mapToGlobal(QPoint(10, 10)));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    menu->setActiveAction(action);
    QCOMPARE(child<QLabel>(fmain, "lblHint")->text(), hint);
    menu->close();
  } else {
    child<QMenuBar>(fmain, "MainMenu1")->setActiveAction(action);
    QCOMPARE(child<QLabel>(fmain, "lblHint")->text(), hint);
  }
}

// Every child's tooltip must equal the long form of its hint, empty where it has none, and the
// windows themselves carry no tooltip.
void MainWindowTest::tooltipsRepeatTheHints() {
  GuiFixture f;
  f.openPackage(2);
  // (The dialogs are the main window's children: each control counts once.)
  QSet<const QWidget*> withHint;
  // The dialogs are children of the main window, so their controls are also found under it; the
  // set counts each one once.
  for (QWidget* window : std::initializer_list<QWidget*>{&f.fmain(), f.windows().FHaslo, f.windows().Form2,
                                                         f.windows().FPomoc}) {
    QCOMPARE(window->toolTip(), QString());
    for (const QWidget* child : window->findChildren<QWidget*>()) {
      QCOMPARE(child->toolTip(), Hint::longHint(Hint::of(child)));
      if (!child->toolTip().isEmpty()) withHint.insert(child);
    }
  }
  // The strip, the grid, the strip's six buttons, five detail fields, three
  // password dialog buttons and its field, the help window's button.
  QCOMPARE(withHint.size(), 1 + 1 + 6 + 5 + 4 + 1);
  // The menu items show theirs on the hint line only.
  QVERIFY(!child<QMenu>(f.fmain(), "PopupMenu1")->toolTipsVisible());
}

// "StaticText1 of FHaslo" is a row label, not an object name. The main window has its own
// StaticText1, so the test below picks the dialog's control by hand.
void MainWindowTest::everyWindowOpensThePopupMenu_data() {
  QTest::addColumn<QString>("control");
  QTest::newRow("main window's count label") << "StaticText1";
  QTest::newRow("speed button") << "SBDdeb";
  QTest::newRow("picture name field") << "edNazwa";
  QTest::newRow("preview picture") << "Image21";
  QTest::newRow("password dialog") << "StaticText1 of FHaslo";
  QTest::newRow("help window") << "bitZamknij";
}

// The context-menu event goes straight to the control, and the one popup menu owned by the main
// window must open whichever window the control is in.
void MainWindowTest::everyWindowOpensThePopupMenu() {
  QFETCH(QString, control);
  GuiFixture f;
  KadrixWindows& w = f.windows();
  QWidget* target = nullptr;
  if (control == QLatin1String("Image21")) {
    target = w.Form2->Image21;
  } else if (control == QLatin1String("StaticText1 of FHaslo")) {
    target = w.FHaslo->StaticText1;
  } else if (control == QLatin1String("bitZamknij")) {
    target = w.FPomoc->bitZamknij;
  } else {
    target = f.fmain().findChild<QWidget*>(control);
  }
  QVERIFY(target != nullptr);
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), target->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(target, &event);
  QMenu* popup = child<QMenu>(f.fmain(), "PopupMenu1");
  QVERIFY(popup->isVisible());
  popup->close();
}

// Shift+F3 and Ctrl+S reach the same item. In the "popup first" rows the routed item is the
// popup's, and the "blocked" rows route to nothing in that window.
void MainWindowTest::shortcutsReachTheirItems_data() {
  QTest::addColumn<QString>("window");
  QTest::addColumn<QKeySequence>("key");
  QTest::addColumn<QString>("item");  // empty: the key does nothing there
  const QKeySequence ctrlD(Qt::CTRL | Qt::Key_D);
  const QKeySequence ctrlP(Qt::CTRL | Qt::Key_P);
  const QKeySequence ctrlX(Qt::CTRL | Qt::Key_X);
  const QKeySequence f1(Qt::Key_F1);
  QTest::newRow("main: Shift+F3") << "Fmain" << QKeySequence(Qt::SHIFT | Qt::Key_F3) << "mnuZapisJawny";
  QTest::newRow("main: Ctrl+P, popup first") << "Fmain" << ctrlP << "pupPodglad";
  QTest::newRow("main: Ctrl+E") << "Fmain" << QKeySequence(Qt::CTRL | Qt::Key_E) << "";
  // The common desktop keys beside the program's own.
  QTest::newRow("main: Ctrl+N") << "Fmain" << QKeySequence(Qt::CTRL | Qt::Key_N) << "mnuNowy";
  QTest::newRow("main: Ctrl+O") << "Fmain" << QKeySequence(Qt::CTRL | Qt::Key_O) << "mnuOpen";
  QTest::newRow("main: Ctrl+S") << "Fmain" << QKeySequence(Qt::CTRL | Qt::Key_S) << "mnuZapisJawny";
  QTest::newRow("main: Ctrl+Q, popup first") << "Fmain" << QKeySequence(Qt::CTRL | Qt::Key_Q) << "pupKoniec";
  QTest::newRow("password: Ctrl+O blocked") << "FHaslo" << QKeySequence(Qt::CTRL | Qt::Key_O) << "";
  QTest::newRow("password: Ctrl+Q") << "FHaslo" << QKeySequence(Qt::CTRL | Qt::Key_Q) << "pupKoniec";
  QTest::newRow("preview: Ctrl+D") << "Form2" << ctrlD << "mnuDodaj";
  QTest::newRow("preview: Ctrl+Z") << "Form2" << QKeySequence(Qt::CTRL | Qt::Key_Z) << "mnuZapisz";
  QTest::newRow("preview: F1") << "Form2" << f1 << "pupPomoc";
  QTest::newRow("password: Ctrl+D blocked") << "FHaslo" << ctrlD << "";
  QTest::newRow("password: F1") << "FHaslo" << f1 << "pupPomoc";
  QTest::newRow("password: Ctrl+P") << "FHaslo" << ctrlP << "pupPodglad";
  QTest::newRow("password: Ctrl+X") << "FHaslo" << ctrlX << "pupKoniec";
  QTest::newRow("help: Ctrl+U blocked") << "FPomoc" << QKeySequence(Qt::CTRL | Qt::Key_U) << "";
  QTest::newRow("help: Ctrl+X") << "FPomoc" << ctrlX << "pupKoniec";
}

// route picks the action for a key pressed in the given control without sending any key event.
// Only the row's own window is shown, and it is hidden again afterwards.
void MainWindowTest::shortcutsReachTheirItems() {
  QFETCH(QString, window);
  QFETCH(QKeySequence, key);
  QFETCH(QString, item);
  GuiFixture f;
  KadrixWindows& w = f.windows();
  QWidget* target = nullptr;
  if (window == QLatin1String("Fmain")) target = child<QLineEdit>(f.fmain(), "edNazwa");
  if (window == QLatin1String("Form2")) target = w.Form2->Image21;
  if (window == QLatin1String("FHaslo")) target = w.FHaslo->Edit1;
  if (window == QLatin1String("FPomoc")) target = w.FPomoc->Memo1;
  QWidget* top = target->window();
  top->show();  // the two dialogs block the other windows while shown
  const QAction* routed = f.fmain().shortcutRouter->route(target, key);
  QCOMPARE(routed ? routed->objectName() : QString(), item);
  top->hide();
}

// A full stop is added after letters (Polish ones too), digits and '/'. It is not added after '.',
// '!', ')' or '-', nor to an empty message. The '/' and '-' rows check the characters just above
// and just below '.'.
void MainWindowTest::errorReportAddsFullStop_data() {
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("shown");
  QTest::newRow("letter") << "Plik jest uszkodzony"
                          << "Plik jest uszkodzony.";
  QTest::newRow("digit") << "JPEG error #42"
                         << "JPEG error #42.";
  QTest::newRow("Polish letter") << QString::fromUtf8("Zły plik ł") << QString::fromUtf8("Zły plik ł.");
  QTest::newRow("slash, just above the full stop") << "a/"
                                                   << "a/.";
  QTest::newRow("full stop") << "Plik jest uszkodzony."
                             << "Plik jest uszkodzony.";
  QTest::newRow("exclamation mark") << QString::fromUtf8("Złe hasło!") << QString::fromUtf8("Złe hasło!");
  QTest::newRow("closing parenthesis") << "(brak)"
                                       << "(brak)";
  QTest::newRow("hyphen, just below") << "abc-"
                                      << "abc-";
  QTest::newRow("empty") << ""
                         << "";
}

// Besides the pure text rule, the same message thrown from inside a command must end up as exactly
// one reported error, already with its full stop.
void MainWindowTest::errorReportAddsFullStop() {
  QFETCH(QString, message);
  QFETCH(QString, shown);
  QCOMPARE(ErrorReport::text(message), shown);

  // Whatever a command lets escape reaches the one report, once.
  GuiFixture f(false);
  const std::string what = message.toStdString();
  f.fmain().runCommand([&] { throw Exception(what); });
  QCOMPARE(f.dialogs->errors, QStringList{shown});
}

// Ending the program while the password dialog waits must abandon the command that opened it,
// without reporting an error.
void MainWindowTest::endingWhilePasswordDialogWaitsCancelsTheCommand() {
  GuiFixture f;
  TFmain& fmain = f.fmain();
  TFHaslo* haslo = f.windows().FHaslo;
  // The callback lets the dialogs layer ask the main window whether an end was requested.
  QtDialogs dialogs(&fmain, haslo, [&fmain] { return fmain.endRequested(); });

  QString typed;
  // password() blocks in the dialog's modal loop, so the typing is queued to run once that loop
  // starts. If the dialog never becomes active, done(0) closes it so the test cannot hang.
  QTimer::singleShot(0, haslo, [&] {
    haslo->activateWindow();
    if (!QTest::qWaitForWindowActive(haslo)) return haslo->done(0);
    haslo->Edit1->setFocus();
    QTest::keyClicks(haslo->Edit1, QStringLiteral("abc"));
    haslo->Edit1->selectAll();
    // Ctrl+X ends the program, even from the password field.
    QTest::keyClick(haslo->Edit1, Qt::Key_X, Qt::ControlModifier);
    // The text is read after Ctrl+X; the selected "abc" is still there, so the key ended the
    // program instead of cutting the text.
    typed = haslo->Edit1->text();
  });
  bool continued = false;
  // The command's body never reaches the line after password(), and no error is reported, so the
  // cancellation passes through runCommand quietly.
  fmain.runCommand([&] {
    dialogs.password(QString());
    continued = true;
  });
  QVERIFY(!continued);
  QCOMPARE(typed, QStringLiteral("abc"));
  QVERIFY(!haslo->isVisible());
  QVERIFY(!fmain.isVisible());
  QVERIFY(fmain.endRequested());
  QVERIFY(f.dialogs->errors.isEmpty());
}

// QTEST_MAIN supplies main, creating the application and running every private slot of
// MainWindowTest.
QTEST_MAIN(MainWindowTest)
#include "mainwindow_test.moc"
