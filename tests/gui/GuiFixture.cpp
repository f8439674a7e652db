#include "GuiFixture.h"

// Qt
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QTest>

// Local
#include <stdexcept>

#include "app/TFmain.h"

namespace kadrix {

GuiFixture::GuiFixture(bool show) {
  auto scripted = std::make_unique<ScriptedDialogs>();
  dialogs = scripted.get();
  windows_ = std::make_unique<KadrixWindows>(std::move(scripted));
  if (show) {
    fmain().show();
    if (!QTest::qWaitForWindowExposed(&fmain())) throw std::runtime_error("main window not exposed");
  }
}

GuiFixture::~GuiFixture() = default;

TFmain& GuiFixture::fmain() const { return *windows_->Fmain; }

QSize GuiFixture::pictureSize(int n) { return QSize(200 + 20 * n, 120 + 10 * n); }

QString GuiFixture::writePicture(int n, bool bmp) {
  QImage image(pictureSize(n), QImage::Format_RGB32);
  image.fill(QColor::fromHsv((n * 37) % 360, 200, 220));
  const QString path = dir.filePath(QStringLiteral("p%1.%2").arg(n, 2, 10, QLatin1Char('0')).arg(bmp ? "bmp" : "jpg"));
  QImageWriter writer(path, bmp ? "bmp" : "jpeg");
  if (!writer.write(image)) throw std::runtime_error("cannot write test picture");
  return path;
}

void GuiFixture::openPackage(int count, bool withBmp) {
  PackageStore& store = fmain().store();
  store.resetToEmptyPackage();
  store.PackageName = QStringLiteral("test");
  for (int n = 1; n <= count; ++n) {
    store.PickedFile = writePicture(n, withBmp && n == 2);
    if (store.Ajouter() != n) throw std::runtime_error("picture not added");
  }
  fmain().showOpenedPackage();
}

}  // namespace kadrix
