// SPDX-License-Identifier: GPL-3.0-or-later
// Strip pages on a big package: 500 pictures of 12 megapixels (4000 x 3000,
// quality 90, 4:2:0), written at start-up as a package file in a temporary
// folder, opened like any package, and the file deleted again. Ten distinct
// pictures (smooth shapes and gradients with a little grain) are stored 50
// times each, every one with its own bytes in the data block.
//
// Each navigation of the strip -- first page, page forward, page back, last
// page -- is timed four ways: without a cache on one thread (every page
// decodes its five pictures, one after another), cold on every core (nothing
// cached, missing pictures decoded in parallel), cached (the page was seen
// before), and preloaded (steady browsing: the page before was shown and the
// background preload around it had finished -- its cost is not timed, it runs
// while the user looks at that page). The limit is libjpeg-turbo's full-scale
// decode of the same five pictures one after another: a page made from
// full-scale decodes on one core cannot be cheaper. Wall-clock time per page.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

#include "BenchSupport.h"
#include "display/ThumbnailLoader.h"
#include "store/PackageStore.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kPictures = 500;
constexpr int kDistinct = 10;

std::vector<uint8_t> pictureJpeg(int seed) {
  uint32_t noise = 2463534242u + static_cast<uint32_t>(seed);
  const auto clamp = [](double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  return kadrix::bench::encodeJpeg(kWidth, kHeight, 90, [&](int y, uint8_t* row) {
    for (int x = 0; x < kWidth; ++x) {
      const int grain = static_cast<int>(kadrix::bench::xorshift(noise) % 5) - 2;
      const double s = std::sin((x + seed * 500) * 0.0029) * std::cos((y + seed * 300) * 0.0041) * 80;
      row[3 * x] = clamp(110 + s + x * 0.02 + grain);
      row[3 * x + 1] = clamp(100 + s * 0.5 + y * 0.03 + grain);
      row[3 * x + 2] = clamp(80 - s * 0.6 + ((x / 400 + y / 400 + seed) % 2) * 40 + grain);
    }
  });
}

struct BigPackage {
  kadrix::PackageStore store;
  std::unique_ptr<kadrix::ThumbnailLoader> loader;

  BigPackage() {
    std::vector<std::vector<uint8_t>> distinct;
    for (int i = 0; i < kDistinct; ++i) distinct.push_back(pictureJpeg(i));
    {
      kadrix::PackageStore maker;
      maker.newPackage(QStringLiteral("big"));
      for (int n = 0; n < kPictures; ++n) {
        const std::vector<uint8_t>& bytes = distinct[static_cast<size_t>(n % kDistinct)];
        kadrix::TImageRecord r = kadrix::TImageRecord::templateRecord();
        r.Kind = 1;
        r.Width = kWidth;
        r.Height = kHeight;
        maker.appendPicture(r, bytes);
      }
      const kadrix::MemoryStream inner = maker.WritePackage();
      QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kadrix-strip-bench-XXXXXX"));
      const QString path = dir.filePath(QStringLiteral("big.pak"));
      {
        std::ofstream file(path.toStdString(), std::ios::binary);
        file.write(reinterpret_cast<const char*>(inner.data()), inner.size());
        if (!file) throw std::runtime_error("cannot write the package");
      }
      std::fprintf(stderr, "package: %d pictures, %.1f MB file\n", kPictures, inner.size() / 1e6);
      store.ChargerUnPaquet(path);
    }  // the folder and the file are deleted here
    loader = std::make_unique<kadrix::ThumbnailLoader>();
  }

  void page(int32_t first) {
    loader->loadPage(
        store, first, std::min(first + 4, store.count()), [](int32_t) {},
        [](const kadrix::ThumbnailResult& r) {
          if (!r.ok()) std::rethrow_exception(r.error);
          benchmark::DoNotOptimize(r.thumbnail.ThumbBitmap.constBits());
        });
  }
};

BigPackage& big() {
  static BigPackage b;
  return b;
}

enum Navigation { kFirst, kForward, kBack, kLast };
enum Mode { kUncached, kColdParallel, kCached, kPreloaded };

// The page a navigation shows, and the pages seen before it.
int32_t pageOf(int navigation) {
  switch (navigation) {
    case kFirst:
    case kBack:
      return 1;
    case kForward:
      return 6;
    default:
      return kPictures - 4;
  }
}

void BM_StripPage(benchmark::State& state) {
  BigPackage& b = big();
  const int navigation = static_cast<int>(state.range(0));
  const int mode = static_cast<int>(state.range(1));
  const int32_t first = pageOf(navigation);
  b.loader->setThreads(mode == kUncached ? 1 : 0);
  b.loader->cache().clear();
  if (mode == kCached) {
    // What the strip saw before: back returns from page 6 to page 1.
    if (navigation == kBack) b.page(6);
    b.page(first);
  }
  // The page shown before this one in steady browsing.
  const int32_t before = navigation == kBack   ? 6
                         : navigation == kLast ? kPictures - 9
                                               : std::max(1, first - 5);
  for (auto _ : state) {
    if (mode != kCached) {
      state.PauseTiming();
      b.loader->cache().clear();
      if (mode == kPreloaded) {
        b.page(before);
        b.loader->preloadAround(b.store, before, before + 4);
        b.loader->finishPreload();
      }
      state.ResumeTiming();
    }
    b.page(first);
  }
  state.SetItemsProcessed(state.iterations() * 5);
  static const char* const kNavigations[] = {"first page", "page forward", "page back", "last page"};
  static const char* const kModes[] = {"no cache, 1 thread", "cold, all cores", "cached", "preloaded"};
  state.SetLabel(std::string(kNavigations[navigation]) + ", " + kModes[mode]);
}

// The limit: libjpeg-turbo's full-scale decode of the page's five pictures.
void BM_LibjpegFullScalePage(benchmark::State& state) {
  BigPackage& b = big();
  const int32_t first = pageOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (int32_t n = first; n < first + 5; ++n) {
      const kadrix::StoredBytes bytes = b.store.pictureBytes(n);
      const std::unique_ptr<uint8_t[]> pixels =
          kadrix::bench::decodeJpegFullScale(bytes.data(), bytes.size());
      benchmark::DoNotOptimize(pixels.get());
    }
  }
  state.SetItemsProcessed(state.iterations() * 5);
  state.SetLabel(state.range(0) == kLast ? "last page" : "one page");
}

}  // namespace

BENCHMARK(BM_StripPage)
    ->ArgsProduct({{kFirst, kForward, kBack, kLast}, {kUncached, kColdParallel, kCached}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1);
// Each iteration shows and preloads the page before, untimed: a few suffice.
BENCHMARK(BM_StripPage)
    ->ArgsProduct({{kForward, kBack, kLast}, {kPreloaded}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_LibjpegFullScalePage)
    ->Arg(kFirst)
    ->Arg(kLast)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1);
