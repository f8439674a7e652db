// SPDX-License-Identifier: GPL-3.0-or-later
// Scrolling the grid over a package of 1,000 pictures (1024 x 768 JPEGs,
// ten distinct ones stored 100 times each, every one with its own bytes),
// 800 x 600 pixels of grid at the default 160-pixel cells, offscreen.
//
// One run scrolls from the top to the bottom a step of the scroll bar at a
// time, letting the view handle its events after each step as a held arrow
// key or a wheel would, then waits for the view to keep still. Counted:
// the thumbnails decoded, against the pictures the scroll passed (what a
// view decoding each screen it shows would decode) and the pictures in
// sight where it stopped. Timed: the whole scroll, wall clock, against
// decoding the thumbnails of the pictures it passed (the peer, on the same
// loader's threads). The preload is off, so every decode counted is the
// view's own.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "display/PackageModel.h"
#include "display/PictureSelection.h"
#include "display/ThumbnailLoader.h"
#include "display/ThumbnailResult.h"
#include "display/widgets/ThumbnailGrid.h"
#include "platform/JpegImage.h"
#include "store/PackageStore.h"

namespace {

constexpr int kPictures = 1000;
constexpr int kDistinct = 10;
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

std::vector<uint8_t> pictureJpeg(int seed) {
  return kadrix::bench::encodeJpeg(kWidth, kHeight, 85, [&](int y, uint8_t* row) {
    for (int x = 0; x < kWidth; ++x) {
      const double s = std::sin((x + seed * 90) * 0.013) * std::cos((y + seed * 40) * 0.017) * 90;
      row[3 * x] = static_cast<uint8_t>(120 + s);
      row[3 * x + 1] = static_cast<uint8_t>(110 - s / 2);
      row[3 * x + 2] = static_cast<uint8_t>((x + y + seed * 25) % 256);
    }
  });
}

struct Package {
  kadrix::PackageStore store;
  Package() {
    std::vector<std::vector<uint8_t>> distinct;
    for (int i = 0; i < kDistinct; ++i) distinct.push_back(pictureJpeg(i));
    store.newPackage(QStringLiteral("grid"));
    for (int n = 0; n < kPictures; ++n) {
      kadrix::TImageRecord r = kadrix::TImageRecord::templateRecord();
      r.Kind = 1;
      r.Width = kWidth;
      r.Height = kHeight;
      store.appendPicture(r, distinct[static_cast<size_t>(n % kDistinct)]);
    }
  }
};

Package& package() {
  static Package p;
  return p;
}

void waitUntilStill(kadrix::ThumbnailGrid& grid) {
  while (grid.loadPending()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  QApplication::processEvents();
}

void BM_GridScroll(benchmark::State& state) {
  Package& p = package();
  int64_t decoded = 0, passed = 0, inSight = 0;
  for (auto _ : state) {
    state.PauseTiming();
    kadrix::PackageModel model(p.store);
    kadrix::PictureSelection selection(model);
    auto decodes = std::make_shared<std::atomic<int>>(0);
    model.thumbnails().setDecode(
        [decodes](const kadrix::JpegImage& jpeg, QImage& thumb, const kadrix::ThumbnailBox& box) {
          ++*decodes;
          return kadrix::bandDecode()(jpeg, thumb, box);
        });
    kadrix::ThumbnailGrid grid(model, selection, nullptr);
    grid.setPreload(false);
    grid.resize(800, 600);
    grid.show();
    waitUntilStill(grid);
    decodes->store(0);
    QScrollBar* bar = grid.verticalScrollBar();
    const int top = grid.picturesInSight().first;
    state.ResumeTiming();
    for (int v = 0; v <= bar->maximum(); v += bar->singleStep()) {
      bar->setValue(v);
      QApplication::processEvents();
    }
    bar->setValue(bar->maximum());
    waitUntilStill(grid);
    state.PauseTiming();
    const auto [first, last] = grid.picturesInSight();
    decoded = decodes->load();
    passed = last - top + 1;
    inSight = last - first + 1;
    state.ResumeTiming();
  }
  state.counters["decoded"] = static_cast<double>(decoded);
  state.counters["passed"] = static_cast<double>(passed);
  state.counters["in_sight"] = static_cast<double>(inSight);
}
BENCHMARK(BM_GridScroll)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The peer: the thumbnails of every picture the scroll passes, decoded.
void BM_DecodeEveryPicturePassed(benchmark::State& state) {
  Package& p = package();
  for (auto _ : state) {
    kadrix::ThumbnailLoader loader;
    loader.loadPage(
        p.store, 1, kPictures, [](int32_t) {},
        [](const kadrix::ThumbnailResult& r) {
          benchmark::DoNotOptimize(r.thumbnail.ThumbBitmap.constBits());
        },
        kadrix::ThumbnailBox{});
  }
  state.counters["decoded"] = kPictures;
}
BENCHMARK(BM_DecodeEveryPicturePassed)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
