// SPDX-License-Identifier: GPL-3.0-or-later
// The preview on a screen of device pixel ratio 2 (QT_SCALE_FACTOR=2): real
// size is one picture pixel per device pixel, the window opens at half the
// picture's size in its own pixels, and what it paints is the picture pixel
// for pixel.

// Qt
#include <QApplication>
#include <QPixmap>
#include <QTest>

// Local
#include "GuiFixture.h"
#include "app/TFmain.h"
#include "app/TForm2.h"
#include "display/widgets/PictureView.h"
#include "display/widgets/StripView.h"
#include "display/widgets/ThumbnailStrip.h"
#include "store/PackageStore.h"

using namespace kadrix;

namespace {

// A picture of fine detail: one-pixel stripes and a gradient.
QImage detailed(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) {
      const int stripe = (x % 2) * 200;
      image.setPixel(x, y, qRgb(stripe, (y * 255) / size.height(), (x * 255) / size.width()));
    }
  }
  return image;
}

// The view's paint in device pixels, as RGB32.
QImage painted(PictureView* view) {
  QImage image = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  image.setDevicePixelRatio(1);
  return image;
}

}  // namespace

class PreviewHiDpiTest : public QObject {
  Q_OBJECT

 private slots:
  void realSizeIsDevicePixels_data();
  void realSizeIsDevicePixels();
};

void PreviewHiDpiTest::realSizeIsDevicePixels_data() {
  QTest::addColumn<QSize>("size");
  QTest::newRow("even") << QSize(300, 200);
  QTest::newRow("odd") << QSize(301, 201);
}

void PreviewHiDpiTest::realSizeIsDevicePixels() {
  QFETCH(QSize, size);
  GuiFixture f;
  TFmain& fmain = f.fmain();
  QCOMPARE(fmain.devicePixelRatioF(), 2.0);
  const QString path = f.dir.filePath(QStringLiteral("detail.bmp"));
  QVERIFY(detailed(size).save(path, "BMP"));
  PackageStore& store = fmain.store();
  store.newPackage(QStringLiteral("test"));
  QCOMPARE(store.Ajouter(path), 1);
  fmain.showOpenedPackage();
  fmain.mnuPokazClick();
  TForm2* form2 = f.windows().Form2;
  QVERIFY(QTest::qWaitForWindowExposed(form2));
  PictureView* view = form2->Image21;

  // Opened: the window is the picture's size in device pixels.
  QCOMPARE(form2->size(), QSize((size.width() + 1) / 2, (size.height() + 1) / 2));
  QCOMPARE(view->zoom(), 1.0);
  const QImage picture = view->pixels().convertToFormat(QImage::Format_RGB32);
  QCOMPARE(picture.size(), size);
  QCOMPARE(painted(view).copy(QRect(QPoint(0, 0), size)), picture);

  // Ctrl+0 from another zoom: the same pixels, now centred (the zoom's
  // label, drawn over the corner, is left out).
  view->setZoomLabelAllowed(false);
  QTest::keyClick(view, Qt::Key_Minus);
  QTest::keyClick(view, Qt::Key_0, Qt::ControlModifier);
  QCOMPARE(view->zoom(), 1.0);
  const QRectF at = view->pictureRect();
  QCOMPARE(at.size(), QSizeF(size) / 2);
  const QPoint device((at.topLeft() * 2).toPoint());
  QCOMPARE(painted(view).copy(QRect(device, size)), picture);

  // 200% shows every picture pixel as a 2 x 2 block of device pixels.
  QTest::keyClick(view, Qt::Key_Plus, Qt::ControlModifier);
  QTest::keyClick(view, Qt::Key_Plus, Qt::ControlModifier);
  QCOMPARE(view->zoom(), 2.0);
  const QImage twice = painted(view);
  const QPoint origin = (view->pictureRect().topLeft() * 2).toPoint();
  const QPoint middle = (twice.rect().center() - origin) / 2;
  for (const QPoint p : {middle, middle + QPoint(1, 0), middle + QPoint(3, 5), middle - QPoint(7, 2)}) {
    const QPoint shown = origin + 2 * p;
    QVERIFY(twice.rect().contains(shown + QPoint(1, 1)));
    for (const QPoint d : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)}) {
      QCOMPARE(twice.pixel(shown + d), picture.pixel(p));
    }
  }
}

int main(int argc, char* argv[]) {
  qputenv("QT_SCALE_FACTOR", "2");
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  PreviewHiDpiTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "preview_hidpi_test.moc"
