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
//
// Large pictures, screen by screen: a package of 24 MP JPEGs (6000 x 4000,
// detail and sensor-like noise of a photograph, a few distinct ones stored
// again and again; 24 of them unless KADRIX_BENCH_LARGE_PICTURES says how
// many, e.g. 2000: past the 2 GiB a package holds, some 330 of them, the
// screens start over), cut into the screens of the same 800 x 600 grid.
// Each screen is timed four ways, one right after the other, so that a
// shared machine's load falls on all of them alike:
//   grid   its thumbnails made as the grid makes them: a fresh loader, the
//          grid's cell, decoded at libjpeg's reduced scale on the loader's
//          threads;
//   exact  the same thumbnails made the strip's way, from full-scale decodes;
//   djpeg  the peer: each picture decoded at full scale by djpeg (Debian's
//          libjpeg-turbo-progs), as many at a time as the loader has threads;
//   djpeg scaled  the same at the reduction the grid takes (djpeg -scale):
//          what the decoder itself needs for the smaller picture, the floor
//          of the grid's way (every coefficient is still read from the coded
//          data at any scale, so the richer a picture's detail, the nearer
//          the floor lies to the full decode).
// Reported: the seconds of each over all screens, wall and processor (the
// latter steadier on a shared machine), and djpeg / grid, the grid's
// speed-up over decoding the pictures at full scale.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BenchSupport.h"
#include "display/BandThumbnail.h"
#include "display/PackageModel.h"
#include "display/PictureSelection.h"
#include "display/ThumbnailLoader.h"
#include "display/ThumbnailResult.h"
#include "display/widgets/ThumbnailGrid.h"
#include "platform/JpegImage.h"
#include "store/PackageErrors.h"
#include "store/PackageStore.h"

extern char** environ;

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

// ---- Large pictures, screen by screen ----

constexpr int kLargeWidth = 6000;
constexpr int kLargeHeight = 4000;
constexpr int kLargeDistinct = 6;
constexpr int kLargeDefault = 24;

int knob(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::atoi(value) : fallback;
}

int largeCount() { return std::max(knob("KADRIX_BENCH_LARGE_PICTURES", kLargeDefault), 1); }

// Broad shading, a finer texture and a little noise in every pixel, as a
// photograph has: the noise (up to 8 levels unless KADRIX_BENCH_LARGE_NOISE
// says otherwise; 0: none) keeps the coded data near a camera's size.
std::vector<uint8_t> largeJpeg(int seed) {
  std::vector<double> broadX(kLargeWidth), fineX(kLargeWidth), broadY(kLargeHeight), fineY(kLargeHeight);
  for (int x = 0; x < kLargeWidth; ++x) {
    broadX[x] = std::sin((x + seed * 700) * 0.0021) * 60;
    fineX[x] = std::sin(x * 0.09 + seed);
  }
  for (int y = 0; y < kLargeHeight; ++y) {
    broadY[y] = std::cos((y + seed * 300) * 0.0017) * 40;
    fineY[y] = std::sin(y * 0.07) * 20;
  }
  uint32_t noise = 2463534242u + static_cast<uint32_t>(seed);
  const int amplitude = std::clamp(knob("KADRIX_BENCH_LARGE_NOISE", 8), 0, 64);
  const auto clamp = [](double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); };
  return kadrix::bench::encodeJpeg(kLargeWidth, kLargeHeight, 90, [&](int y, uint8_t* row) {
    for (int x = 0; x < kLargeWidth; ++x) {
      const double broad = broadX[x] + broadY[y];
      const double fine = fineX[x] * fineY[y];
      const int n = static_cast<int>(kadrix::bench::xorshift(noise) % (2 * amplitude + 1)) - amplitude;
      row[3 * x] = clamp(120 + broad + fine + n);
      row[3 * x + 1] = clamp(110 - broad / 2 + fine + n);
      row[3 * x + 2] = clamp(100 + broad / 3 + (x + y) % 97 * 0.5 + n);
    }
  });
}

// The package, and the same pictures as files for the peer (picture n is
// file (n - 1) % kLargeDistinct), in a folder of its own removed at the end.
struct LargePackage {
  kadrix::PackageStore store;
  std::filesystem::path folder;
  std::vector<std::string> files;
  int64_t codedBytes = 0;  // of the distinct pictures

  LargePackage() {
    char name[] = "/tmp/kadrix-grid-bench-XXXXXX";
    folder = mkdtemp(name);
    std::vector<std::vector<uint8_t>> distinct;
    for (int i = 0; i < kLargeDistinct; ++i) {
      distinct.push_back(largeJpeg(i));
      files.push_back((folder / ("picture" + std::to_string(i) + ".jpg")).string());
      std::ofstream(files.back(), std::ios::binary)
          .write(reinterpret_cast<const char*>(distinct.back().data()),
                 static_cast<std::streamsize>(distinct.back().size()));
      codedBytes += static_cast<int64_t>(distinct.back().size());
    }
    store.newPackage(QStringLiteral("large"));
    for (int n = 0; n < largeCount(); ++n) {
      kadrix::TImageRecord r = kadrix::TImageRecord::templateRecord();
      r.Kind = 1;
      r.Width = kLargeWidth;
      r.Height = kLargeHeight;
      try {
        store.appendPicture(r, distinct[static_cast<size_t>(n % kLargeDistinct)]);
      } catch (const kadrix::EPackageTooLarge&) {
        break;  // the format's 2 GiB of data: the screens start over (see below)
      }
    }
  }
  ~LargePackage() { std::filesystem::remove_all(folder); }
  LargePackage(const LargePackage&) = delete;
  LargePackage& operator=(const LargePackage&) = delete;
};

// djpeg where PATH finds it, or empty.
std::string findDjpeg() {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= dirs.size();) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/djpeg";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

// djpeg decodes each file at 1/scaleDenom into nothing, atOnce processes at
// a time. False when one could not be started or failed.
bool djpegEach(const std::string& djpeg, const std::vector<std::string>& files, unsigned atOnce,
               int scaleDenom = 1) {
  std::string scale = "1/" + std::to_string(scaleDenom);
  size_t next = 0;
  unsigned running = 0;
  bool ok = true;
  while (next < files.size() || running > 0) {
    while (ok && running < atOnce && next < files.size()) {
      std::string a0 = djpeg, a1 = "-scale", a2 = "-outfile", a3 = "/dev/null", a4 = files[next++];
      char* argv[] = {a0.data(), a1.data(), scale.data(), a2.data(), a3.data(), a4.data(), nullptr};
      pid_t pid = 0;
      if (posix_spawn(&pid, djpeg.c_str(), nullptr, nullptr, argv, environ) != 0) {
        ok = false;
        break;
      }
      ++running;
    }
    if (running == 0) break;
    int status = 0;
    if (wait(&status) < 0) return false;
    --running;
    ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return ok;
}

// How many pictures one screen of the 800 x 600 grid shows, and its cell.
std::pair<int, kadrix::ThumbnailBox> screenOfGrid(kadrix::PackageStore& store) {
  kadrix::PackageModel model(store);
  kadrix::PictureSelection selection(model);
  kadrix::ThumbnailGrid grid(model, selection, nullptr);
  grid.setPreload(false);
  grid.resize(800, 600);
  grid.show();
  grid.doItemsLayout();  // laid out now; no event is handled, so nothing decodes
  const auto [first, last] = grid.picturesInSight();
  return {last - first + 1, grid.cellBox()};
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Processor seconds, user and system, of this process (every thread) or of
// its children that were waited for: steadier than the wall clock on a
// machine whose cores other work takes.
double cpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The thumbnails of first..last for box, on a fresh loader; false when one
// failed.
bool makeScreen(const kadrix::PackageStore& store, int first, int last, const kadrix::ThumbnailBox& box) {
  kadrix::ThumbnailLoader loader;
  bool ok = true;
  loader.loadPage(
      store, first, last, [](int32_t) {},
      [&](const kadrix::ThumbnailResult& r) {
        ok = ok && r.ok();
        benchmark::DoNotOptimize(r.thumbnail.ThumbBitmap.constBits());
      },
      box);
  return ok;
}

void BM_LargePicturesScreenByScreen(benchmark::State& state) {
  const std::string djpeg = findDjpeg();
  if (djpeg.empty()) {
    state.SkipWithError("djpeg not found (scripts/deps.sh bench installs libjpeg-turbo-progs)");
    return;
  }
  static LargePackage p;
  // A package holds at most 2 GiB of pictures (some 330 of these): past
  // that the screens start over at its first picture, each screen still
  // made on a fresh loader, so nothing comes from a cache.
  const int count = largeCount();
  int stored = p.store.count();
  const auto [perScreen, gridBox] = screenOfGrid(p.store);
  if (stored < count) stored -= stored % perScreen;  // whole screens
  if (stored < 1) {
    state.SkipWithError("not one screen of pictures fits a package");
    return;
  }
  kadrix::ThumbnailBox exactBox = gridBox;
  exactBox.kind = kadrix::ThumbnailKind::Exact;
  const unsigned threads = kadrix::ThumbnailLoader().threads();
  const int denom = kadrix::thumbnailScaleDenom(kLargeWidth, kLargeHeight, gridBox);
  // Seconds of wall clock and of processor for each way.
  struct Way {
    double wall = 0, cpu = 0;
  } grid, exact, peer, peerScaled;
  const auto timed = [](Way& way, int who, const auto& work) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu = cpuSeconds(who);
    const bool ok = work();
    way.wall += secondsSince(start);
    way.cpu += cpuSeconds(who) - cpu;
    return ok;
  };
  for (auto _ : state) {
    grid = exact = peer = peerScaled = Way{};
    for (int shown = 1; shown <= count; shown += perScreen) {
      const int first = (shown - 1) % stored + 1;
      const int last = first + std::min(perScreen, count - shown + 1) - 1;
      std::vector<std::string> files;
      for (int n = first; n <= last; ++n)
        files.push_back(p.files[static_cast<size_t>((n - 1) % kLargeDistinct)]);
      bool ok = timed(grid, RUSAGE_SELF, [&] { return makeScreen(p.store, first, last, gridBox); });
      ok = timed(exact, RUSAGE_SELF, [&] { return makeScreen(p.store, first, last, exactBox); }) && ok;
      ok = timed(peer, RUSAGE_CHILDREN, [&] { return djpegEach(djpeg, files, threads); }) && ok;
      ok = timed(peerScaled, RUSAGE_CHILDREN, [&] { return djpegEach(djpeg, files, threads, denom); }) && ok;
      if (!ok) {
        state.SkipWithError("a picture failed to decode");
        return;
      }
    }
    state.SetIterationTime(grid.wall);
  }
  state.counters["pictures"] = count;
  state.counters["stored"] = stored;
  state.counters["per_screen"] = perScreen;
  state.counters["threads"] = threads;
  state.counters["scale_denom"] = denom;
  state.counters["bits_per_pixel"] =
      8.0 * static_cast<double>(p.codedBytes) / (double{kLargeWidth} * kLargeHeight * kLargeDistinct);
  state.counters["grid_s"] = grid.wall;
  state.counters["exact_s"] = exact.wall;
  state.counters["djpeg_s"] = peer.wall;
  state.counters["djpeg_scaled_s"] = peerScaled.wall;
  state.counters["djpeg_over_grid"] = peer.wall / grid.wall;
  state.counters["djpeg_over_grid_cpu"] = peer.cpu / grid.cpu;
  std::printf(
      "%d pictures of 24 MP (%.2f bits a pixel), %d a screen, %u threads, scale 1/%d\n"
      "  wall: grid %.2f s, exact %.2f s, djpeg %.2f s, djpeg 1/%d %.2f s\n"
      "  CPU:  grid %.2f s, exact %.2f s, djpeg %.2f s, djpeg 1/%d %.2f s\n"
      "  djpeg / grid: %.2f wall, %.2f CPU; exact / grid: %.2f wall, %.2f CPU; djpeg 1/%d / grid: %.2f CPU\n",
      count, state.counters["bits_per_pixel"].value, perScreen, threads, denom, grid.wall, exact.wall,
      peer.wall, denom, peerScaled.wall, grid.cpu, exact.cpu, peer.cpu, denom, peerScaled.cpu,
      peer.wall / grid.wall, peer.cpu / grid.cpu, exact.wall / grid.wall, exact.cpu / grid.cpu, denom,
      peerScaled.cpu / grid.cpu);
}
BENCHMARK(BM_LargePicturesScreenByScreen)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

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
