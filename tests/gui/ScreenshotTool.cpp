// Draws a few pictures, makes a package file of them, opens it in the main
// window as the program does and saves a picture of the window:
//   kadrix_screenshot OUTPUT.png
// Run it on a real display (for example under Xvfb) for the screenshot in
// the documentation.

// Qt
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QTest>

// Local
#include <cstdio>

#include "app/Hint.h"
#include "app/KadrixWindows.h"
#include "app/TFmain.h"
#include "container/QuavStreamCol.h"
#include "display/widgets/Look.h"
#include "display/widgets/StripView.h"
#include "display/widgets/ThumbnailStrip.h"
#include "platform/MemoryStream.h"

using namespace kadrix;

namespace {

struct Scene {
  const char* name;
  QColor skyTop;
  QColor skyBottom;
  QColor land;
  int width;
  int height;
};

// A landscape: a sky, a sun and two rows of hills.
QImage drawScene(const Scene& scene, int seed) {
  QImage image(scene.width, scene.height, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, scene.height);
  sky.setColorAt(0, scene.skyTop);
  sky.setColorAt(1, scene.skyBottom);
  p.fillRect(image.rect(), sky);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 230, 120));
  const int r = scene.height / 8;
  p.drawEllipse(QPoint(scene.width * (2 + seed % 5) / 8, scene.height / 4), r, r);
  for (int row = 0; row < 2; ++row) {
    QPainterPath hills;
    const int base = scene.height * (row == 0 ? 60 : 75) / 100;
    hills.moveTo(0, scene.height);
    hills.lineTo(0, base);
    for (int x = 0; x <= scene.width; x += scene.width / 6) {
      const int lift = ((x / 7 + seed * 31 + row * 17) % 5) * scene.height / 30;
      hills.quadTo(x - scene.width / 12, base - lift - scene.height / 10, x, base - lift);
    }
    hills.lineTo(scene.width, scene.height);
    hills.closeSubpath();
    p.setBrush(row == 0 ? scene.land.lighter(125) : scene.land);
    p.drawPath(hills);
  }
  return image;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  look::installFontSubstitutes();
  if (argc != 2) {
    std::fprintf(stderr, "usage: kadrix_screenshot OUTPUT.png\n");
    return 1;
  }
  QTemporaryDir dir;
  const Scene scenes[] = {
      {"zachód", QColor(250, 140, 90), QColor(255, 220, 160), QColor(90, 70, 80), 640, 480},
      {"góry", QColor(70, 130, 220), QColor(190, 220, 250), QColor(80, 110, 90), 800, 600},
      {"jezioro", QColor(110, 170, 230), QColor(220, 235, 250), QColor(40, 120, 150), 640, 427},
      {"las", QColor(120, 180, 220), QColor(230, 240, 230), QColor(30, 100, 50), 480, 640},
      {"plaża", QColor(60, 160, 240), QColor(200, 240, 255), QColor(230, 200, 140), 1024, 576},
      {"łąka", QColor(90, 150, 230), QColor(210, 230, 250), QColor(110, 170, 60), 640, 480},
      {"wieczór", QColor(40, 40, 110), QColor(200, 120, 140), QColor(50, 40, 70), 640, 480},
  };

  KadrixWindows windows;
  TFmain& fmain = *windows.Fmain;
  PackageStore& store = fmain.store();
  store.resetToEmptyPackage();
  int seed = 0;
  for (const Scene& scene : scenes) {
    const bool bmp = seed == 3;
    const QString path = dir.filePath(QString::fromUtf8(scene.name) + (bmp ? ".bmp" : ".jpg"));
    QImageWriter writer(path, bmp ? "bmp" : "jpeg");
    writer.setQuality(90);
    if (!writer.write(drawScene(scene, seed++))) return 2;
    store.PickedFile = path;
    store.Ajouter();
  }

  // Through a package file, as a user would have it.
  const QString packagePath = dir.filePath(QStringLiteral("wakacje.pak"));
  {
    TQuavStreams container;
    container.SetCompressed(false);
    store.WritePackage();
    container.AddStream(PayloadEntryName, std::move(store.SaveBuffer));
    container.SaveToFile(packagePath.toStdString());
  }
  TQuavStreams container;
  container.LoadFromFile(packagePath.toStdString());
  MemoryStream inner;
  container.TakeStream(PayloadEntryName, inner);
  store.ChargerUnPaquet(std::move(inner), QStringLiteral("wakacje.pak"));
  fmain.PackagePath = packagePath;
  fmain.PackageFileName = QStringLiteral("wakacje.pak");
  fmain.showOpenedPackage();

  fmain.show();
  if (!QTest::qWaitForWindowExposed(&fmain)) return 3;
  QTest::mouseClick(fmain.Panel1->PBxIma, Qt::LeftButton, {}, QPoint(160 + 80, 60));
  fmain.ShowLongHint(Hint::of(fmain.menus->action(QStringLiteral("mnuPokaz"))));
  QTest::qWait(200);
  return fmain.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 4;
}
