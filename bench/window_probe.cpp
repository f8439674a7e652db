// SPDX-License-Identifier: GPL-3.0-or-later
// The program's windows opening a package named on the command line, as the
// desktop starts it, measured from inside one process (bench/package_scale.sh
// runs it for its window figures):
//
//   window_probe PACKAGE
//
// Prints, one per line: the milliseconds from the start of main() until the
// strip's first page of PACKAGE is drawn; the process's resident memory then
// (KiB); the milliseconds to scroll the grid over every picture, a screen at
// a time, each screen's thumbnails made before the next; and the resident
// memory and its peak after that (KiB). Runs offscreen unless a platform is
// set.
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/KadrixApplication.h"
#include "app/KadrixWindows.h"
#include "app/PackageCommands.h"
#include "app/TFmain.h"
#include "display/widgets/ThumbnailGrid.h"

namespace {

// VmRSS or VmHWM of this process, in KiB.
long memoryKib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size() + 1);
  }
  return -1;
}

void waitUntilStill(kadrix::ThumbnailGrid& grid) {
  while (grid.loadPending()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  QApplication::processEvents();
}

}  // namespace

int main(int argc, char* argv[]) {
  QElapsedTimer sinceStart;
  sinceStart.start();
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_probe PACKAGE\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  kadrix::KadrixApplication app(argc, argv);
  kadrix::KadrixWindows windows;
  kadrix::TFmain& fmain = *windows.Fmain;
  fmain.show();
  const QString file = QString::fromLocal8Bit(argv[1]);
  fmain.runCommand([&] { fmain.packageCommands->openNamedPackage(file); });
  QApplication::processEvents();
  if (fmain.store().count() == 0) {
    std::fprintf(stderr, "window_probe: no pictures opened\n");
    return 1;
  }
  std::printf("first page: %lld ms\n", static_cast<long long>(sinceStart.elapsed()));
  std::printf("resident: %ld KiB\n", memoryKib("VmRSS:"));

  fmain.setGridView(true);
  kadrix::ThumbnailGrid& grid = *fmain.grid();
  waitUntilStill(grid);
  QElapsedTimer scrolling;
  scrolling.start();
  QScrollBar* bar = grid.verticalScrollBar();
  for (int v = 0; v <= bar->maximum(); v += bar->pageStep()) {
    bar->setValue(v);
    waitUntilStill(grid);
  }
  bar->setValue(bar->maximum());
  waitUntilStill(grid);
  std::printf("grid scrolled: %lld ms\n", static_cast<long long>(scrolling.elapsed()));
  std::printf("resident after the grid: %ld KiB (peak %ld KiB)\n", memoryKib("VmRSS:"), memoryKib("VmHWM:"));
  std::fflush(stdout);
  // The windows go without the unsaved-work question: nothing was changed.
  std::_Exit(0);
}
