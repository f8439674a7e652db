// SPDX-License-Identifier: GPL-3.0-or-later
// Thumbnails and glyphs on a screen of device pixel ratio 2
// (QT_SCALE_FACTOR=2): the strip's 160 x 120 cell gets a 320 x 240 bitmap
// at ratio 2, shown device pixel for device pixel; the grid's cells alike;
// the navigation glyphs are drawn at the device pixels. (At ratio 1 the
// strip's pixels are compared with fresh decodes in strip_cache_test and
// strip_test.)

// Qt
#include <QApplication>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// Local
#include "GuiFixture.h"
#include "app/TFmain.h"
#include "display/BandThumbnail.h"
#include "display/PackageModel.h"
#include "display/widgets/NavGlyph.h"
#include "display/widgets/SpeedButton.h"
#include "display/widgets/StripView.h"
#include "display/widgets/ThumbnailGrid.h"
#include "display/widgets/ThumbnailStrip.h"
#include "platform/JpegImage.h"
#include "store/PackageStore.h"

using namespace kadrix;

namespace {

// Fine detail a doubled bitmap would lose: one-pixel stripes.
QImage striped(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgb((x % 2) * 255, (y % 3) * 100, 80));
  }
  return image;
}

QImage deviceImage(QImage image) {
  image = image.convertToFormat(QImage::Format_RGB32);
  image.setDevicePixelRatio(1);
  return image;
}

}  // namespace

class ThumbnailHiDpiTest : public QObject {
  Q_OBJECT

 private slots:
  void thumbnailsHaveTheDevicePixels_data();
  void thumbnailsHaveTheDevicePixels();
  void glyphsAreDrawnAtTheDevicePixels();
};

void ThumbnailHiDpiTest::thumbnailsHaveTheDevicePixels_data() {
  QTest::addColumn<QSize>("picture");
  QTest::addColumn<QSize>("bitmap");  // the strip's, in device pixels
  QTest::newRow("4:3, shrunk") << QSize(1600, 1200) << QSize(320, 240);
  QTest::newRow("wide, shrunk") << QSize(1000, 250) << QSize(320, 80);
  QTest::newRow("smaller than the device cell") << QSize(200, 100) << QSize(200, 100);
}

void ThumbnailHiDpiTest::thumbnailsHaveTheDevicePixels() {
  QFETCH(QSize, picture);
  QFETCH(QSize, bitmap);
  GuiFixture f;
  TFmain& fmain = f.fmain();
  QCOMPARE(fmain.devicePixelRatioF(), 2.0);
  const QString path = f.dir.filePath(QStringLiteral("striped.bmp"));
  QVERIFY(striped(picture).save(path, "BMP"));
  PackageStore& store = fmain.store();
  store.newPackage(QStringLiteral("test"));
  QCOMPARE(store.Ajouter(path), 1);
  fmain.showOpenedPackage();

  auto* strip = child<ThumbnailStrip>(fmain, "Panel1");
  const QImage& thumb = strip->lastThumbnail();
  QCOMPARE(thumb.size(), bitmap);
  QCOMPARE(thumb.devicePixelRatio(), 2.0);
  const ThumbnailFit& fit = strip->lastFit();
  const QSize place(fit.ThumbWidth, fit.ThumbHeight);
  QCOMPARE(place, (QSizeF(picture) * (160.0 / picture.width())).toSize().boundedTo(picture));
  if (thumb.size() == place * 2) {
    // Shown device pixel for device pixel, in the strip's bitmap and on screen.
    const QRect at(QPoint(fit.ThumbOffsetX, fit.ThumbOffsetY) * 2, bitmap);
    QCOMPARE(deviceImage(strip->stripBitmap()).copy(at), deviceImage(thumb));
    auto* view = child<StripView>(fmain, "PBxIma");
    QCOMPARE(deviceImage(view->grab().toImage()).copy(at), deviceImage(thumb));
  }

  // The grid's cell at ratio 2 as well.
  ThumbnailGrid* grid = fmain.grid();
  fmain.setGridView(true);
  grid->setThumbnailSize(256);
  grid->loadInSight();
  const ThumbnailBox box = grid->cellBox();
  QCOMPARE(box.ratio, 2.0);
  const CachedThumbnail* inGrid = fmain.model().cachedThumbnail(1, box);
  QVERIFY(inGrid != nullptr);
  const ThumbnailFit gridFit = fitInBox(picture.width(), picture.height(), box);
  QCOMPARE(inGrid->ThumbBitmap.size(), QSize(gridFit.BitmapWidth, gridFit.BitmapHeight));
  QCOMPARE(inGrid->ThumbBitmap.devicePixelRatio(), 2.0);
  if (gridFit.resampled)
    QCOMPARE(inGrid->ThumbBitmap.size(), QSize(gridFit.ThumbWidth, gridFit.ThumbHeight) * 2);
  // Made at the decoder's scale for the device pixels, not the strip's way.
  JpegImage jpeg;
  store.loadStoredJpeg(*store.picture(1), jpeg);
  QImage scaled;
  fitJpegScaled(jpeg, scaled, box);
  QCOMPARE(deviceImage(inGrid->ThumbBitmap), deviceImage(scaled));
  QVERIFY(f.dialogs->errors.isEmpty());
}

void ThumbnailHiDpiTest::glyphsAreDrawnAtTheDevicePixels() {
  GuiFixture f;
  TFmain& fmain = f.fmain();
  auto* button = child<SpeedButton>(fmain, "SBGauche");
  button->grab();  // painted once on this screen
  const QImage glyph = button->glyph();
  QCOMPARE(glyph.devicePixelRatio(), 2.0);
  QCOMPARE(glyph.size(), QSize(NavGlyph::kWidth, NavGlyph::kHeight) * 2);
  // The triangle's slanted edge has smoothed device pixels, not 2 x 2 blocks
  // of one colour: some pixel differs from the one beside it within a block.
  bool finer = false;
  for (int y = 0; y < glyph.height() && !finer; y += 2) {
    for (int x = 0; x + 1 < glyph.width() && !finer; x += 2)
      finer = glyph.pixel(x, y) != glyph.pixel(x + 1, y);
  }
  QVERIFY(finer);
  // Its shape is the one drawn at ratio 1, twice as large.
  const QImage once = NavGlyph::draw(NavGlyph::Kind::Left);
  QCOMPARE(once.size(), QSize(NavGlyph::kWidth, NavGlyph::kHeight));
  const QRect shape = NavGlyph::shape(NavGlyph::Kind::Left).boundingRect().toAlignedRect();
  QCOMPARE(shape, QRect(10, 6, NavGlyph::kTriangleWidth, NavGlyph::kTriangleHeight));
  for (const QPoint p : {QPoint(24, 22), QPoint(12, 22), QPoint(24, 9), QPoint(24, 35)}) {
    QVERIFY(qAlpha(once.pixel(p)) == 255);
    QVERIFY(qAlpha(glyph.pixel(p * 2)) == 255);
  }
  for (const QPoint p : {QPoint(5, 22), QPoint(30, 22), QPoint(12, 8), QPoint(12, 36)}) {
    QVERIFY(qAlpha(once.pixel(p)) == 0);
    QVERIFY(qAlpha(glyph.pixel(p * 2)) == 0);
  }
}

int main(int argc, char* argv[]) {
  qputenv("QT_SCALE_FACTOR", "2");
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The grid keeps its thumbnail size in settings of the test's own.
  QTemporaryDir settings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
  ThumbnailHiDpiTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "thumbnail_hidpi_test.moc"
