// SPDX-License-Identifier: GPL-3.0-or-later
// Opens a package file in the main window as the program does when the file
// is named on its command line, selects the second picture and saves a
// picture of the window:
//   kadrix_screenshot PAKIET.pak OUTPUT.png
// Run it on a real display (for example under Xvfb) with the sample package
// the build makes (build/app/przyklady/wakacje.pak) for the screenshot in the
// documentation.

// Qt
#include <QApplication>
#include <QTest>

// Local
#include <cstdio>

#include "app/Hint.h"
#include "app/KadrixWindows.h"
#include "app/PackageCommands.h"
#include "app/TFmain.h"
#include "display/widgets/Look.h"
#include "display/widgets/StripView.h"

using namespace kadrix;

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  look::installFontSubstitutes();
  if (argc != 3) {
    std::fprintf(stderr, "usage: kadrix_screenshot PAKIET.pak OUTPUT.png\n");
    return 1;
  }
  KadrixWindows windows;
  TFmain& fmain = *windows.Fmain;
  fmain.show();
  if (!QTest::qWaitForWindowExposed(&fmain)) return 3;
  bool opened = false;
  fmain.runCommand([&] {
    fmain.packageCommands->openNamedPackage(QString::fromLocal8Bit(argv[1]));
    opened = fmain.store().count() > 0;
  });
  if (!opened) return 2;
  auto* strip = fmain.findChild<StripView*>(QStringLiteral("PBxIma"));
  if (strip == nullptr) return 3;
  QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(160 + 80, 60));
  fmain.ShowLongHint(Hint::of(fmain.menus->action(QStringLiteral("mnuPokaz"))));
  QTest::qWait(200);
  return fmain.grab().save(QString::fromLocal8Bit(argv[2])) ? 0 : 4;
}
