// SPDX-License-Identifier: GPL-3.0-or-later
// kadrix-pak on a 1 GiB plain package, against copying the package file:
//   create  pictures -> package (adds, builds the inner package, writes the
//           container file under a temporary name, syncs, renames)
//   list    package -> table of pictures (reads the container file, takes the
//           inner package out, checks and lists it)
//   cp      /bin/cp of the package file (an in-kernel copy where the system
//           offers one)
//   dd      dd bs=1M of the package file: a copy through user space, like the
//           tool's reads and writes; and dd conv=fsync, which also syncs the
//           copy, as create syncs its file before renaming it into place
// Each run is a child process; wall time is measured around it, and the peak
// resident memory comes from wait4. peak_rss_ratio = peak resident bytes /
// package size (target 2.0 or less).
//
// The pictures are copies (hard links) of one photo-sized JPEG of noise, made
// at start-up, enough of them for 1 GiB; everything lives in a folder under
// /tmp that is removed at exit. The tool is found next to the benchmark
// (../tools/kadrix-pak) or through the KADRIX_PAK environment variable.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "BenchSupport.h"

namespace {

namespace fs = std::filesystem;
using kadrix::bench::Run;
using kadrix::bench::runProgram;
using kadrix::bench::toolPath;

constexpr int64_t kPackageBytes = int64_t{1} << 30;

std::vector<uint8_t> noiseJpeg(int width, int height) {
  uint32_t x = 88172645u;
  return kadrix::bench::encodeJpeg(width, height, 95, [&](int, uint8_t* row) {
    for (int i = 0; i < width * 3; ++i) row[i] = static_cast<uint8_t>(kadrix::bench::xorshift(x));
  });
}

struct Fixture {
  fs::path dir;
  std::vector<std::string> pictures;
  int64_t pictureBytes = 0;
  std::string pak;

  Fixture() {
    char pattern[] = "/tmp/kadrix-bench-XXXXXX";
    dir = mkdtemp(pattern);
    const std::vector<uint8_t> jpeg = noiseJpeg(2400, 1600);
    const fs::path first = dir / "foto000.jpg";
    FILE* f = std::fopen(first.c_str(), "wb");
    std::fwrite(jpeg.data(), 1, jpeg.size(), f);
    std::fclose(f);
    const int64_t count =
        (kPackageBytes + static_cast<int64_t>(jpeg.size()) - 1) / static_cast<int64_t>(jpeg.size());
    for (int64_t i = 0; i < count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "foto%03lld.jpg", static_cast<long long>(i));
      if (i > 0) fs::create_hard_link(first, dir / name);
      pictures.push_back((dir / name).string());
    }
    pictureBytes = count * static_cast<int64_t>(jpeg.size());
    pak = (dir / "duzy.pak").string();
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void report(benchmark::State& state, const Run& run, int64_t packageBytes) {
  state.SetIterationTime(run.seconds);
  state.counters["peak_rss_MiB"] = static_cast<double>(run.peakBytes) / (1 << 20);
  state.counters["peak_rss_ratio"] = static_cast<double>(run.peakBytes) / static_cast<double>(packageBytes);
  state.counters["package_MiB"] = static_cast<double>(packageBytes) / (1 << 20);
  if (run.status != 0) state.SkipWithError("child failed");
}

void BM_KadrixPakCreate(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    std::vector<std::string> argv{toolPath(), "create", f.pak};
    argv.insert(argv.end(), f.pictures.begin(), f.pictures.end());
    const Run run = runProgram(argv);
    report(state, run, static_cast<int64_t>(fs::file_size(f.pak)));
  }
}

void BM_KadrixPakList(benchmark::State& state) {
  Fixture& f = fixture();
  if (!fs::exists(f.pak)) runProgram({toolPath(), "create", f.pak, f.pictures[0]});
  for (auto _ : state)
    report(state, runProgram({toolPath(), "list", f.pak}), static_cast<int64_t>(fs::file_size(f.pak)));
}

void BM_CopyFile(benchmark::State& state) {
  Fixture& f = fixture();
  const std::string copy = (f.dir / "kopia.pak").string();
  for (auto _ : state) {
    report(state, runProgram({"/bin/cp", f.pak, copy}), static_cast<int64_t>(fs::file_size(f.pak)));
    fs::remove(copy);
  }
}

void BM_DdCopy(benchmark::State& state) {
  Fixture& f = fixture();
  const std::string copy = (f.dir / "kopia.pak").string();
  const std::string sync = state.range(0) ? "conv=fsync" : "conv=notrunc";
  for (auto _ : state) {
    report(state, runProgram({"/bin/dd", "if=" + f.pak, "of=" + copy, "bs=1M", "status=none", sync}),
           static_cast<int64_t>(fs::file_size(f.pak)));
    fs::remove(copy);
  }
}

}  // namespace

BENCHMARK(BM_KadrixPakCreate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_KadrixPakList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CopyFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DdCopy)
    ->ArgName("fsync")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
