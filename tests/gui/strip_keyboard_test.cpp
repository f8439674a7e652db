// SPDX-License-Identifier: GPL-3.0-or-later
// The strip's keyboard: the keys that move the selection and the strip, and
// Enter and Delete running the preview and delete commands, with the menus'
// shortcut keys still reaching their items while the strip has the focus.

// Qt
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

// Local
#include "GuiFixture.h"
#include "app/TFmain.h"
#include "app/TForm2.h"
#include "display/widgets/StripView.h"
#include "display/widgets/ThumbnailStrip.h"

using namespace kadrix;

namespace {

// Drives the thumbnail strip with key presses and checks where the selection and the shown page
// end up. Each case opens a fresh GuiFixture package, shows the strip from a given first picture
// and clicks a cell. That click selects it and gives the strip the keyboard focus; only then is a
// key sent. keys runs once per row of keys_data and checks the first shown picture, the 1-based
// current index, the frame cell, the cell numbers, the name field and that the strip keeps the
// focus. enterPreviewsAndDeleteAsks takes one package through preview, confirmed delete and a menu
// shortcut in turn, so each step starts from the state the one before left. pictureName builds the
// expected name, zero-padded to two digits: 3 gives "p03".
QString pictureName(int n) { return QStringLiteral("p%1").arg(n, 2, 10, QLatin1Char('0')); }

// Shows the strip from first with the given cell selected, the strip focused.
void prepare(GuiFixture& f, int first, int cell) {
  TFmain& fmain = f.fmain();
  fmain.activateWindow();
  // Waits for the window to be active, since the keys sent later go to the application's focus
  // widget and the focus check below needs an active window.
  QVERIFY(QTest::qWaitForWindowActive(&fmain));
  fmain.AfficherLesImages(first);
  // Cells are 160 pixels wide, so x = cell * 160 + 20 lands 20 pixels into the wanted cell: cell 2
  // is clicked at x 340.
  QTest::mouseClick(child<StripView>(fmain, "PBxIma"), Qt::LeftButton, {}, QPoint(cell * 160 + 20, 60));
  // The click must leave Panel1, not the PBxIma view it landed on, with the focus, or the keys
  // sent afterwards would go elsewhere.
  QVERIFY(child<ThumbnailStrip>(fmain, "Panel1")->hasFocus());
}

}  // namespace

class StripKeyboardTest : public QObject {
  Q_OBJECT

 private slots:
  void keys_data();
  void keys();
  void enterPreviewsAndDeleteAsks();
};

// Each row gives the package size, the first shown picture and the selected cell, so the selection
// before the key is first + cell; the rows show pages of five cells.
void StripKeyboardTest::keys_data() {
  QTest::addColumn<int>("count");
  QTest::addColumn<int>("first");
  QTest::addColumn<int>("cell");  // selected before the key
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<int>("expectedFirst");
  QTest::addColumn<int>("expectedIndex");

  // The columns are int, so the modifiers are stored as int and cast back in keys.
  const int none = Qt::NoModifier;
  const int ctrl = Qt::ControlModifier;
  QTest::newRow("right within the page") << 12 << 1 << 1 << int(Qt::Key_Right) << none << 1 << 3;
  // Picture 5 is in the last cell, cell 4; Right moves the page so it starts at 6 and selects 6.
  QTest::newRow("right past the edge: next page") << 12 << 1 << 4 << int(Qt::Key_Right) << none << 6 << 6;
  // From 6, picture 10 is in cell 4; the next page starts at 11 and holds only 11 and 12.
  QTest::newRow("right past the edge to a short page")
      << 12 << 6 << 4 << int(Qt::Key_Right) << none << 11 << 11;
  // Picture 12 in cell 4 of the page from 8 is the last picture, so Right changes nothing.
  QTest::newRow("right on the last picture") << 12 << 8 << 4 << int(Qt::Key_Right) << none << 8 << 12;
  QTest::newRow("right on the last of a short page")
      << 12 << 11 << 1 << int(Qt::Key_Right) << none << 11 << 12;
  QTest::newRow("left within the page") << 12 << 6 << 1 << int(Qt::Key_Left) << none << 6 << 6;
  // Left from picture 6 in cell 0 brings back the page 1–5 and selects 5, its last cell.
  QTest::newRow("left past the edge: previous page") << 12 << 6 << 0 << int(Qt::Key_Left) << none << 1 << 5;
  // From picture 3, a whole page back would start below 1, so the page starts at 1 and the
  // selection is 2.
  QTest::newRow("left past the edge near the start") << 12 << 3 << 0 << int(Qt::Key_Left) << none << 1 << 2;
  QTest::newRow("left on picture 1") << 12 << 1 << 0 << int(Qt::Key_Left) << none << 1 << 1;
  QTest::newRow("left past the edge of a small package")
      << 5 << 3 << 0 << int(Qt::Key_Left) << none << 1 << 2;
  // With Ctrl the arrows act as the one-step buttons: the page moves by one and the selection goes
  // to its first cell.
  QTest::newRow("ctrl+right: SBdroite") << 12 << 1 << 2 << int(Qt::Key_Right) << ctrl << 2 << 2;
  QTest::newRow("ctrl+left: SBGauche") << 12 << 5 << 2 << int(Qt::Key_Left) << ctrl << 4 << 4;
  // Page Down from 1 shows the page from 6 and selects 6; Page Up from 7 shows the page from 2.
  QTest::newRow("page down: SBDpage") << 12 << 1 << 2 << int(Qt::Key_PageDown) << none << 6 << 6;
  QTest::newRow("page up: SBGpage") << 12 << 7 << 2 << int(Qt::Key_PageUp) << none << 2 << 2;
  // Home and End select the first and the last picture wherever they start.
  QTest::newRow("home from a later page") << 12 << 9 << 2 << int(Qt::Key_Home) << none << 1 << 1;
  // End shows the last full page, 12 − 5 + 1 = 8, and selects 12 in its last cell.
  QTest::newRow("end from the first page") << 12 << 1 << 2 << int(Qt::Key_End) << none << 8 << 12;
  QTest::newRow("home on the first page") << 12 << 1 << 2 << int(Qt::Key_Home) << none << 1 << 1;
  QTest::newRow("end on the last page") << 12 << 8 << 1 << int(Qt::Key_End) << none << 8 << 12;
  // When the page from 11 is already shown, End keeps it and selects 12.
  QTest::newRow("end on a short last page") << 12 << 11 << 0 << int(Qt::Key_End) << none << 11 << 12;
  QTest::newRow("home in five pictures") << 5 << 1 << 3 << int(Qt::Key_Home) << none << 1 << 1;
  QTest::newRow("end in five pictures") << 5 << 1 << 1 << int(Qt::Key_End) << none << 1 << 5;
  QTest::newRow("end in three pictures") << 3 << 1 << 0 << int(Qt::Key_End) << none << 1 << 3;
  // Five pictures fill one page, so Page Down leaves both the page and the selection, picture 3,
  // as they were.
  QTest::newRow("page down with 5 pictures does nothing")
      << 5 << 1 << 2 << int(Qt::Key_PageDown) << none << 1 << 3;
}

void StripKeyboardTest::keys() {
  QFETCH(int, count);
  QFETCH(int, first);
  QFETCH(int, cell);
  QFETCH(int, key);
  QFETCH(int, modifiers);
  QFETCH(int, expectedFirst);
  QFETCH(int, expectedIndex);

  GuiFixture f;
  f.openPackage(count);
  TFmain& fmain = f.fmain();
  prepare(f, first, cell);
  // Indexes count from 1 and cells from 0, so the selection is first + cell: first 6 and cell 4
  // give 10.
  QCOMPARE(fmain.CurrentIndex(), first + cell);

  // To the focused control, as a person's key press goes.
  QTest::keyClick(static_cast<QWidget*>(nullptr), static_cast<Qt::Key>(key),
                  static_cast<Qt::KeyboardModifiers>(modifiers));

  QCOMPARE(fmain.FirstShown(), expectedFirst);
  QCOMPARE(fmain.CurrentIndex(), expectedIndex);
  // The frame sits on the selection's cell within the page: index 12 on the page from 8 is cell 4.
  QCOMPARE(child<ThumbnailStrip>(fmain, "Panel1")->frameCell(), expectedIndex - expectedFirst);
  QCOMPARE(cellNumbers(fmain), expectedNumbers(expectedFirst, count));
  QCOMPARE(child<QLineEdit>(fmain, "edNazwa")->text(), pictureName(expectedIndex));
  QVERIFY(child<ThumbnailStrip>(fmain, "Panel1")->hasFocus());
  QVERIFY(f.dialogs->errors.isEmpty());
}

void StripKeyboardTest::enterPreviewsAndDeleteAsks() {
  GuiFixture f;
  f.openPackage(7);
  TFmain& fmain = f.fmain();
  prepare(f, 1, 2);

  // Return on the selected picture 3 shows the preview window, titled with its name.
  QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return);
  QVERIFY(fmain.Form2->isVisible());
  QCOMPARE(fmain.Form2->windowTitle(), pictureName(3));
  fmain.Form2->hide();
  // Hiding the preview needs the main window active and the strip focused again, so prepare runs
  // before each following key.
  prepare(f, 1, 3);
  // The keypad's Enter carries KeypadModifier and must act as Return does.
  QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Enter, Qt::KeypadModifier);
  QCOMPARE(fmain.Form2->windowTitle(), pictureName(4));
  fmain.Form2->hide();

  // Delete asks first; No keeps the picture, Yes deletes it.
  prepare(f, 1, 1);
  // The answer is queued before the key, since the scripted dialogs take their answers in order.
  f.dialogs->confirmAnswers.enqueue(false);
  QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Delete);
  QCOMPARE(f.dialogs->confirmations.size(), 1);
  QVERIFY2(f.dialogs->confirmations.front().contains(pictureName(2)),
           qPrintable(f.dialogs->confirmations.front()));
  // Answering No keeps all seven pictures.
  QCOMPARE(fmain.store().count(), 7);
  f.dialogs->confirmAnswers.enqueue(true);
  // The selection is still picture 2, so the second Delete asks about the same picture.
  QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Delete);
  QCOMPARE(f.dialogs->confirmations.size(), 2);
  QCOMPARE(fmain.store().count(), 6);
  // The pictures after the deleted one move down a place: the second is now p03.
  QCOMPARE(fmain.store().picture(2)->nameText(), pictureName(3));

  // A menu's shortcut key still reaches its item from the focused strip.
  prepare(f, 1, 4);
  // After the deletion the six pictures are p01 and p03–p07, so cell 4 on the page from 1 is the
  // fifth, named p06, which Ctrl+P previews.
  QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_P, Qt::ControlModifier);
  QVERIFY(fmain.Form2->isVisible());
  QCOMPARE(fmain.Form2->windowTitle(), pictureName(6));
  QVERIFY(f.dialogs->errors.isEmpty());
}

QTEST_MAIN(StripKeyboardTest)
#include "strip_keyboard_test.moc"
