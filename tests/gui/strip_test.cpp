// SPDX-License-Identifier: GPL-3.0-or-later
// The thumbnail strip: navigation, selection by mouse, the details it
// refreshes, and a picture that cannot be decoded.

// Qt
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

// Local
#include "GuiFixture.h"
#include "app/TFmain.h"
#include "display/Thumbnails.h"
#include "display/widgets/SelectionFrame.h"
#include "display/widgets/SpeedButton.h"
#include "display/widgets/StripView.h"
#include "display/widgets/ThumbnailStrip.h"
#include "support/TestBytes.h"

using namespace kadrix;

namespace {

// Checks the thumbnail strip's navigation buttons, mouse selection and the detail fields it fills,
// using GuiFixture packages of a given size. Cells are 160 pixels wide, so a click at x picks cell
// x / 160. The selected picture is the first shown plus that cell, held to the last picture.
// Navigation rows click one of the strip's SpeedButtons by object name. They then compare the
// first shown picture and the cell numbers, and check whether the selection moved to the first
// cell or stayed where the earlier click put it. The other tests cover an empty package, releases
// off the cells, right clicks, a selection left past the end by a deletion, and a picture whose
// bytes no longer decode.
SpeedButton* buttonNamed(ThumbnailStrip* strip, const QString& name) {
  return strip->findChild<SpeedButton*>(name);
}

// All clicks are at y 60, within the 120-pixel height of a cell.
void clickStrip(TFmain& fmain, int x) {
  QTest::mouseClick(child<StripView>(fmain, "PBxIma"), Qt::LeftButton, {}, QPoint(x, 60));
}

}  // namespace

class StripTest : public QObject {
  Q_OBJECT

 private slots:
  void navigation_data();
  void navigation();
  void clickSelectsCell_data();
  void clickSelectsCell();
  void clickOnEmptyPackageChangesNothing();
  void releaseOutsideStripIsIgnored();
  void rightClickSelectsThenOpensPopup();
  void detailsAfterDeletionPastTheEnd();
  void undecodablePictureIsMarkedAndTheStripGoesOn();
};

// The rows show where each button stops: SBdroite moves by one but no further than count − 3 (12
// stops at 9, 6 at 3). SBDdeb goes to count − 4 (12 gives 8, 6 gives 2). SBDpage moves by five but
// stays at 11 in twelve, and SBGpage moves back five, held at 1.
void StripTest::navigation_data() {
  QTest::addColumn<int>("count");
  QTest::addColumn<int>("start");
  QTest::addColumn<QString>("button");
  QTest::addColumn<int>("expected");
  QTest::addColumn<bool>("acts");  // false: nothing at all happens

  QTest::newRow("12: one right") << 12 << 1 << "SBdroite" << 2 << true;
  QTest::newRow("12: page right") << 12 << 1 << "SBDpage" << 6 << true;
  QTest::newRow("12: page right to 11") << 12 << 6 << "SBDpage" << 11 << true;
  // Already at 11, SBDpage keeps the page but still acts: the selection goes to picture 11 in cell
  // 0.
  QTest::newRow("12: page right stays at 11") << 12 << 11 << "SBDpage" << 11 << true;
  QTest::newRow("12: last page") << 12 << 1 << "SBDdeb" << 8 << true;
  QTest::newRow("12: one right past last page") << 12 << 8 << "SBdroite" << 9 << true;
  QTest::newRow("12: one right stays at 9") << 12 << 9 << "SBdroite" << 9 << true;
  QTest::newRow("12: page left from 11") << 12 << 11 << "SBGpage" << 6 << true;
  QTest::newRow("12: page left from 6") << 12 << 6 << "SBGpage" << 1 << true;
  QTest::newRow("12: page left from 4") << 12 << 4 << "SBGpage" << 1 << true;
  QTest::newRow("12: page left from 7") << 12 << 7 << "SBGpage" << 2 << true;
  QTest::newRow("12: one left") << 12 << 5 << "SBGauche" << 4 << true;
  QTest::newRow("12: first page") << 12 << 9 << "SBGdeb" << 1 << true;
  // At picture 1 the left buttons do nothing, not even move the selection to cell 0.
  QTest::newRow("12: one left at 1") << 12 << 1 << "SBGauche" << 1 << false;
  QTest::newRow("12: page left at 1") << 12 << 1 << "SBGpage" << 1 << false;
  QTest::newRow("12: first page at 1") << 12 << 1 << "SBGdeb" << 1 << false;
  QTest::newRow("6: one right") << 6 << 1 << "SBdroite" << 2 << true;
  QTest::newRow("6: one right to 3") << 6 << 2 << "SBdroite" << 3 << true;
  QTest::newRow("6: one right stays at 3") << 6 << 3 << "SBdroite" << 3 << true;
  QTest::newRow("6: page right") << 6 << 1 << "SBDpage" << 6 << true;
  QTest::newRow("6: last page") << 6 << 1 << "SBDdeb" << 2 << true;
  // Five pictures fill the strip, so neither right button acts, and SBGauche does nothing from 3
  // either.
  QTest::newRow("5: one right") << 5 << 1 << "SBdroite" << 1 << false;
  QTest::newRow("5: last page") << 5 << 1 << "SBDdeb" << 1 << false;
  QTest::newRow("5: one left from 3") << 5 << 3 << "SBGauche" << 3 << false;
}

void StripTest::navigation() {
  QFETCH(int, count);
  QFETCH(int, start);
  QFETCH(QString, button);
  QFETCH(int, expected);
  QFETCH(bool, acts);

  GuiFixture f;
  f.openPackage(count);
  TFmain& fmain = f.fmain();
  fmain.AfficherLesImages(start);
  // Select the second cell, so that a handler that does nothing is seen.
  clickStrip(fmain, 200);
  // A click at x 200 is cell 1, so the selection is start + 1: start 6 gives 7.
  const int selected = fmain.CurrentIndex();
  QCOMPARE(child<QLineEdit>(fmain, "edNazwa")->text(),
           QStringLiteral("p%1").arg(selected, 2, 10, QLatin1Char('0')));

  QTest::mouseClick(buttonNamed(child<ThumbnailStrip>(fmain, "Panel1"), button), Qt::LeftButton);

  QCOMPARE(fmain.FirstShown(), expected);
  QCOMPARE(cellNumbers(fmain), expectedNumbers(expected, count));
  // A button that acts selects the first shown picture; one that doesn't leaves the earlier
  // selection in cell 1.
  if (acts) {
    QCOMPARE(fmain.CurrentIndex(), expected);
    QCOMPARE(child<ThumbnailStrip>(fmain, "Panel1")->frameCell(), 0);
    QCOMPARE(child<QLineEdit>(fmain, "edNazwa")->text(),
             QStringLiteral("p%1").arg(expected, 2, 10, QLatin1Char('0')));
  } else {
    QCOMPARE(fmain.CurrentIndex(), selected);
    QCOMPARE(child<ThumbnailStrip>(fmain, "Panel1")->frameCell(), 1);
  }
  QVERIFY(f.dialogs->errors.isEmpty());
}

void StripTest::clickSelectsCell_data() {
  QTest::addColumn<int>("count");
  QTest::addColumn<int>("x");
  QTest::addColumn<int>("index");
  QTest::addColumn<int>("frameCell");
  QTest::addColumn<QString>("type");

  // 159 / 160 is 0 and 160 / 160 is 1, so the border between cells 0 and 1 is at x 160.
  QTest::newRow("x 159 is cell 0") << 12 << 159 << 1 << 0 << ".jpg";
  // With openPackage's second argument true, picture 2 is expected to report the .bmp type.
  QTest::newRow("x 160 is cell 1 (a BMP)") << 12 << 160 << 2 << 1 << ".bmp";
  // x 500 is cell 3, past the three pictures, so the last picture, 3, is selected and the frame is
  // drawn in cell 2.
  QTest::newRow("x 500, empty cell 3 of 3 pictures") << 3 << 500 << 3 << 2 << ".jpg";
  QTest::newRow("x 799, empty cell 4 of 3 pictures") << 3 << 799 << 3 << 2 << ".jpg";
}

void StripTest::clickSelectsCell() {
  QFETCH(int, count);
  QFETCH(int, x);
  QFETCH(int, index);
  QFETCH(int, frameCell);
  QFETCH(QString, type);

  GuiFixture f;
  f.openPackage(count, true);
  TFmain& fmain = f.fmain();
  clickStrip(fmain, 400);  // move away from the first cell first
  clickStrip(fmain, x);

  QCOMPARE(fmain.CurrentIndex(), index);
  QCOMPARE(child<ThumbnailStrip>(fmain, "Panel1")->frameCell(), frameCell);
  // The frame is placed over its cell: frame cell 2 puts it 320 pixels to the right of the strip
  // view.
  QCOMPARE(child<SelectionFrame>(fmain, "VShape")->x(),
           child<StripView>(fmain, "PBxIma")->x() + 160 * frameCell);
  const QSize size = GuiFixture::pictureSize(index);
  QCOMPARE(child<QLineEdit>(fmain, "edNazwa")->text(),
           QStringLiteral("p%1").arg(index, 2, 10, QLatin1Char('0')));
  QCOMPARE(child<QLineEdit>(fmain, "edRoz")->text(), type);
  // The size text and the preview size both come from GuiFixture::pictureSize of the selected
  // picture.
  QCOMPARE(child<QLineEdit>(fmain, "edRozmiar")->text(),
           QStringLiteral("Szer/Wys: %1/%2").arg(size.width()).arg(size.height()));
  QCOMPARE(fmain.previewSize(), size);
  // The count field shows the plain number of pictures, unpadded: 12 gives "12".
  QCOMPARE(child<QLineEdit>(fmain, "edIlosc")->text(), QString::number(count));
}

void StripTest::clickOnEmptyPackageChangesNothing() {
  GuiFixture f;
  TFmain& fmain = f.fmain();
  // With no package, the click selects nothing and the fields keep their empty-package texts, the
  // count shown as "00".
  clickStrip(fmain, 500);
  QCOMPARE(fmain.CurrentIndex(), 0);
  QCOMPARE(child<ThumbnailStrip>(fmain, "Panel1")->frameCell(), 0);
  QCOMPARE(fmain.windowTitle(), QStringLiteral("Kadrix wer. 1.0"));
  QCOMPARE(child<QLineEdit>(fmain, "edIlosc")->text(), QStringLiteral("00"));
  QCOMPARE(child<QLineEdit>(fmain, "edNazwa")->text(), QStringLiteral("brak"));
  QCOMPARE(child<QLineEdit>(fmain, "edRozmiar")->text(), QStringLiteral("00"));
}

void StripTest::releaseOutsideStripIsIgnored() {
  GuiFixture f;
  f.openPackage(3);
  TFmain& fmain = f.fmain();
  clickStrip(fmain, 200);
  StripView* strip = child<StripView>(fmain, "PBxIma");
  // Each release point is off the cells: left of x 0, at or past x 800 where the five cells end,
  // or at y 130, below the 120-pixel cells.
  for (const QPoint release : {QPoint(-5, 60), QPoint(800, 60), QPoint(900, 60), QPoint(300, 130)}) {
    // The press lands in cell 0, yet the selection must stay on picture 2 in cell 1, so a press
    // alone never selects.
    QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(10, 60));
    QTest::mouseRelease(strip, Qt::LeftButton, {}, release);
    QCOMPARE(fmain.CurrentIndex(), 2);
    QCOMPARE(child<ThumbnailStrip>(fmain, "Panel1")->frameCell(), 1);
  }
}

void StripTest::rightClickSelectsThenOpensPopup() {
  GuiFixture f;
  f.openPackage(5);
  TFmain& fmain = f.fmain();
  // x = 3 * 160 + 10 = 490 is cell 3, picture 4 on the page from 1.
  QTest::mouseClick(child<StripView>(fmain, "PBxIma"), Qt::RightButton, {}, QPoint(3 * 160 + 10, 60));
  QCOMPARE(fmain.CurrentIndex(), 4);
  QCOMPARE(child<QLineEdit>(fmain, "edNazwa")->text(), QStringLiteral("p04"));
  QVERIFY(child<QMenu>(fmain, "PopupMenu1")->isVisible());
  child<QMenu>(fmain, "PopupMenu1")->close();
}

void StripTest::detailsAfterDeletionPastTheEnd() {
  GuiFixture f;
  f.openPackage(3);
  TFmain& fmain = f.fmain();
  // x 330 is cell 2, the third and last picture.
  clickStrip(fmain, 330);
  QCOMPARE(fmain.CurrentIndex(), 3);

  // The store loses picture 3 while the current index stays 3, one past the new end of two
  // pictures.
  fmain.store().deletePicture(3);
  fmain.AktualizujAll();
  // After the refresh the count reads 2, and the detail fields fall back to brak and a 0/0 size,
  // as there is no picture 3.
  QCOMPARE(child<QLineEdit>(fmain, "edIlosc")->text(), QStringLiteral("2"));
  QCOMPARE(child<QLineEdit>(fmain, "edNazwa")->text(), QStringLiteral("brak"));
  QCOMPARE(child<QLineEdit>(fmain, "edRoz")->text(), QStringLiteral("brak"));
  QCOMPARE(child<QLineEdit>(fmain, "edRozmiar")->text(), QStringLiteral("Szer/Wys: 0/0"));
  QCOMPARE(fmain.previewSize(), QSize(0, 0));

  // A click on the frame brings the selection back without a refresh.
  QTest::mouseClick(child<SelectionFrame>(fmain, "VShape"), Qt::LeftButton, {}, QPoint(80, 60));
  QCOMPARE(fmain.CurrentIndex(), 2);
  QCOMPARE(child<ThumbnailStrip>(fmain, "Panel1")->frameCell(), 2);
  QCOMPARE(child<QLineEdit>(fmain, "edNazwa")->text(), QStringLiteral("brak"));
}

void StripTest::undecodablePictureIsMarkedAndTheStripGoesOn() {
  GuiFixture f;
  f.openPackage(12);
  TFmain& fmain = f.fmain();
  // Cell 1 is selected first, so the page move below is seen to move the selection to cell 0.
  clickStrip(fmain, 200);
  // Damage picture 8: its bytes no longer start a JPEG.
  PackageStore& store = fmain.store();
  // The bytes are taken as a vector so they can be altered before being written back.
  std::vector<uint8_t> damaged = test::toVector(store.pictureBytes(8));
  std::fill(damaged.begin(), damaged.begin() + 16, uint8_t{0});
  // The picture's own record is passed back, so its number and name stay p08 while only its bytes
  // change.
  store.replacePicture(8, *store.picture(8), damaged);

  // SBDpage from 1 shows 6–10, so picture 8 is drawn in cell 2 of the new page.
  QTest::mouseClick(child<SpeedButton>(fmain, "SBDpage"), Qt::LeftButton);

  // Told once, by number and name, in the decoder's words; never an error.
  QVERIFY(f.dialogs->errors.isEmpty());
  QCOMPARE(f.dialogs->messages.size(), 1);
  const QString& told = f.dialogs->messages.front();
  // The text gives the number and the name, then the decoder's own message; the wording after "#"
  // is left open.
  QVERIFY2(told.startsWith(QStringLiteral("Obraz nr 8 („p08”) jest uszkodzony: JPEG error #")),
           qPrintable(told));
  QVERIFY(told.endsWith(QLatin1Char('.')));
  // The whole page is drawn, the damaged cell among the others, and the
  // details follow the selection.
  ThumbnailStrip* strip = child<ThumbnailStrip>(fmain, "Panel1");
  QCOMPARE(fmain.FirstShown(), 6);
  // The page is drawn in full: five cells of 160 pixels make 800.
  QCOMPARE(strip->stripBitmap().width(), 5 * 160);
  QCOMPARE(cellNumbers(fmain), expectedNumbers(6, 12));
  // Cell 2 starts at x 320; both images are converted to one format so only their pixels are
  // compared.
  QCOMPARE(strip->stripBitmap().copy(2 * 160, 0, 160, 120).convertToFormat(QImage::Format_RGB32),
           makeDamagedCell().convertToFormat(QImage::Format_RGB32));
  QCOMPARE(strip->frameCell(), 0);
  QCOMPARE(child<QLineEdit>(fmain, "edNazwa")->text(), QStringLiteral("p06"));

  // Past it and back: not told again.
  QTest::mouseClick(child<SpeedButton>(fmain, "SBDpage"), Qt::LeftButton);
  QCOMPARE(fmain.FirstShown(), 11);
  QTest::mouseClick(child<SpeedButton>(fmain, "SBGdeb"), Qt::LeftButton);
  QCOMPARE(cellNumbers(fmain), expectedNumbers(1, 12));
  QTest::mouseClick(child<SpeedButton>(fmain, "SBDdeb"), Qt::LeftButton);
  QCOMPARE(cellNumbers(fmain), expectedNumbers(8, 12));
  QCOMPARE(f.dialogs->messages.size(), 1);
  QVERIFY(f.dialogs->errors.isEmpty());
}

QTEST_MAIN(StripTest)
#include "strip_test.moc"
