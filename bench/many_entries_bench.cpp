// SPDX-License-Identifier: GPL-3.0-or-later
// A small compressed container that states millions of empty entries, loaded
// by kadrix-pak, against decoding its payload alone:
//   list     kadrix-pak list of the file (the container loads every entry,
//            then finds no package among them: exit status 2)
//   decoder  the payload's decoding alone into one block, in a child process
// The file is 16777215 empty entries with empty names (6 bytes each, about
// 96 MiB decoded), compressed, made at start-up in a folder under /tmp that is
// removed at exit. Each run is a child process; wall time is measured around
// it and the peak resident memory comes from wait4. peak_rss_mib is that
// peak; compare list with decoder in the same run (target: list at most about
// twice the decoded payload). The tool is found next to the benchmark
// (../tools/kadrix-pak) or through the KADRIX_PAK environment variable.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "BenchSupport.h"
#include "container/QuavStreamRoutines.h"
#include "platform/Endian.h"
#include "platform/FileStream.h"
#include "platform/MemoryStream.h"

namespace {

namespace fs = std::filesystem;
using kadrix::bench::Run;
using kadrix::bench::runChild;
using kadrix::bench::runProgram;
using kadrix::bench::toolPath;

constexpr int32_t kEntries = 16'777'215;

struct Fixture {
  fs::path dir;
  std::string file;
  int64_t fileBytes = 0;
  int64_t decodedBytes = 0;

  Fixture() {
    char pattern[] = "/tmp/kadrix-bench-XXXXXX";
    dir = mkdtemp(pattern);
    file = (dir / "wpisy.pak").string();
    kadrix::MemoryStream block;
    block.setSize(8 + 4 + int64_t{kEntries} * 6);  // zeroed: every entry empty
    const uint8_t signature[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::copy(signature, signature + 8, block.data());
    kadrix::storeI32_le(block.data() + 8, kEntries);
    decodedBytes = block.size();
    block.seek(0);
    kadrix::FileStream out(file, kadrix::FileStream::Mode::Create);
    const uint8_t flags[2] = {0x26, 0x20};  // compressed, not encrypted
    out.write(flags, 2);
    kadrix::QuavStreamRoutines::CompressStream(block, out);
    fileBytes = out.size();
    out.close();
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

void report(benchmark::State& state, const Run& run) {
  const Fixture& f = fixture();
  state.SetIterationTime(run.seconds);
  state.counters["peak_rss_mib"] = static_cast<double>(run.peakBytes) / (1 << 20);
  state.counters["decoded_mib"] = static_cast<double>(f.decodedBytes) / (1 << 20);
  state.counters["file_bytes"] = static_cast<double>(f.fileBytes);
  state.counters["status"] = run.status;
}

void BM_ListManyEntries(benchmark::State& state) {
  const Fixture& f = fixture();
  const std::string tool = toolPath();
  for (auto _ : state) {
    const Run run = runProgram({tool, "list", f.file}, true);
    report(state, run);
  }
}
BENCHMARK(BM_ListManyEntries)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_DecoderAlone(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) {
    const Run run = runChild(
        [&] {
          kadrix::FileStream in(f.file, kadrix::FileStream::Mode::Read);
          kadrix::MemoryStream payload;
          in.seek(2);
          payload.readFrom(in, in.size() - 2);
          payload.seek(0);
          kadrix::MemoryStream decoded;
          kadrix::QuavStreamRoutines::DecompressInto(payload, decoded);
          return decoded.size() == f.decodedBytes ? 0 : 1;
        },
        true);
    report(state, run);
  }
}
BENCHMARK(BM_DecoderAlone)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
