// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuiFixture.h"

// Qt
#include <QAction>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// Local
#include <stdexcept>

#include "app/PackageCommands.h"
#include "app/TFHaslo.h"
#include "app/TFmain.h"

namespace kadrix {

// Redirects the native-format user settings to a temporary directory. The static initialiser runs
// once per process, so every fixture shares that directory, and it lives until exit.
void isolateUserSettings() {
  static QTemporaryDir own;
  static const bool set = [] {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, own.path());
    return true;
  }();
  (void)set;
}

GuiFixture::GuiFixture(bool show) {
  // This comes before the windows are built, so any settings they read come from the temporary
  // directory.
  isolateUserSettings();
  auto scripted = std::make_unique<ScriptedDialogs>();
  // The raw pointer is taken before ownership moves into the windows, so tests can still script
  // the dialogs.
  dialogs = scripted.get();
  windows_ = std::make_unique<KadrixWindows>(std::move(scripted));
  if (show) {
    fmain().show();
    if (!QTest::qWaitForWindowExposed(&fmain())) throw std::runtime_error("main window not exposed");
  }
}

GuiFixture::~GuiFixture() = default;

TFmain& GuiFixture::fmain() const { return *windows_->Fmain; }

// Each picture number gets its own size: n = 1 gives 220 x 130.
QSize GuiFixture::pictureSize(int n) { return QSize(200 + 20 * n, 120 + 10 * n); }

QString GuiFixture::writePicture(int n, bool bmp) {
  QImage image(pictureSize(n), QImage::Format_RGB32);
  image.fill(QColor::fromHsv((n * 37) % 360, 200, 220));
  // The number is zero-padded to two digits, so picture 3 becomes p03.jpg or p03.bmp.
  const QString path =
      dir.filePath(QStringLiteral("p%1.%2").arg(n, 2, 10, QLatin1Char('0')).arg(bmp ? "bmp" : "jpg"));
  QImageWriter writer(path, bmp ? "bmp" : "jpeg");
  if (!writer.write(image)) throw std::runtime_error("cannot write test picture");
  return path;
}

QString GuiFixture::writeNamed(const QString& name, int n, const QColor& colour, bool bmp) {
  QImage image(pictureSize(n), QImage::Format_RGB32);
  image.fill(colour);
  const QString path = dir.filePath(name);
  QImageWriter writer(path, bmp ? "bmp" : "jpeg");
  if (!writer.write(image)) qFatal("cannot write test picture");
  return path;
}

void GuiFixture::openPackage(int count, bool withBmp) {
  PackageStore& store = fmain().store();
  store.newPackage(QStringLiteral("test"));
  for (int n = 1; n <= count; ++n) {
    // Adding returns the new picture's 1-based number, so it must equal n. When withBmp is set,
    // only picture 2 is a BMP.
    if (store.Ajouter(writePicture(n, withBmp && n == 2)) != n) throw std::runtime_error("picture not added");
  }
  // As if just opened: nothing unsaved, no password.
  fmain().document().setProtection({});
  fmain().packageCommands->file().markSaved(QString());
  fmain().showOpenedPackage();
}

void trigger(GuiFixture& f, const char* item) {
  QAction* action = f.fmain().menus->action(QString::fromLatin1(item));
  // On failure QVERIFY2 returns from this helper only. The calling test goes on running.
  QVERIFY2(action != nullptr, item);
  action->trigger();
}

void scriptPasswords(GuiFixture& f, QStringList texts, QList<int> results) {
  TFHaslo* haslo = f.windows().FHaslo;
  // Each call shows the dialog, types the next text and returns the next result. Once a list is
  // used up, it types empty text and answers OK.
  f.dialogs->passwordScript = [haslo, texts, results, n = 0]() mutable {
    haslo->FormShow();
    haslo->Edit1->setText(n < texts.size() ? texts[n] : QString());
    const int result = n < results.size() ? results[n] : TFHaslo::kResultOK;
    ++n;
    return result;
  };
}

void saveAs(GuiFixture& f, const char* item, const QString& path) {
  // The path is queued before the menu item runs, so the save dialog can take it from the queue.
  f.dialogs->saveAnswers.enqueue(path);
  trigger(f, item);
}

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString caption(const QWidget& window) {
  QString title = window.windowTitle();
  // Removes the "[*]" placeholder that Qt uses to mark a modified window.
  title.replace(QStringLiteral("[*]"), QString());
  return title;
}

QStringList names(PackageStore& s) {
  QStringList result;
  for (int32_t i = 1; i <= s.count(); ++i) result << s.picture(i)->nameText();
  return result;
}

QStringList cellNumbers(TFmain& fmain) {
  QStringList numbers;
  for (uint8_t i = 0; i < 5; ++i) numbers << fmain.Lbnum(i)->text();
  return numbers;
}

QStringList expectedNumbers(int first, int count) {
  QStringList numbers;
  // The labels past the last picture are expected to be empty: first = 3 with count = 6 gives 3,
  // 4, 5, 6 and "".
  for (int j = 0; j < 5; ++j) numbers << (first + j <= count ? QString::number(first + j) : QString());
  return numbers;
}

}  // namespace kadrix
