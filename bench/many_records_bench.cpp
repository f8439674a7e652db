// SPDX-License-Identifier: GPL-3.0-or-later
// The largest count of pictures a package can state, every record empty:
// 67,108,862 records (2 GiB decoded) in a compressed file of about a
// kilobyte, read by kadrix-pak, against decoding its payload alone:
//   list     kadrix-pak list --tsv of the file (one line per record)
//   verify   kadrix-pak verify of the file (every record is a bad picture:
//            one line each on standard error, exit status 2)
//   decoder  the payload's decoding alone into one block, in a child process
// The file is made at start-up in a folder under /tmp that is removed at
// exit. Each run is a child process; wall time is measured around it and the
// peak resident memory comes from wait4. Compare peak_rss_mib with
// decoded_mib (target: list and verify at most about twice the decoded
// payload) and each time with the decoder's in the same run; per_record_ns
// is the time per record. The tool is found next to the benchmark
// (../tools/kadrix-pak) or through the KADRIX_PAK environment variable.
// Needs about 5 GiB of memory.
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

constexpr int32_t kRecords = 67'108'862;  // the most whose package fits one entry

struct Fixture {
  fs::path dir;
  std::string file;
  int64_t fileBytes = 0;
  int64_t decodedBytes = 0;

  Fixture() {
    char pattern[] = "/tmp/kadrix-bench-XXXXXX";
    dir = mkdtemp(pattern);
    file = (dir / "puste.pak").string();
    // The entries block: signature, one entry "k#z5i3t" holding the inner
    // package (the count, the zeroed records, DataSize 0).
    const std::string name = "k#z5i3t";
    const int64_t inner = 4 + int64_t{kRecords} * 32 + 4;
    kadrix::MemoryStream block;
    block.setSize(8 + 4 + 2 + static_cast<int64_t>(name.size()) + 4 + inner);  // zeroed
    uint8_t* p = block.data();
    const uint8_t signature[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::copy(signature, signature + 8, p);
    kadrix::storeI32_le(p + 8, 1);
    p[12] = static_cast<uint8_t>(name.size());
    std::copy(name.begin(), name.end(), p + 14);
    kadrix::storeI32_le(p + 14 + name.size(), static_cast<int32_t>(inner));
    kadrix::storeI32_le(p + 18 + name.size(), kRecords);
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
  state.counters["memory_ratio"] = static_cast<double>(run.peakBytes) / static_cast<double>(f.decodedBytes);
  state.counters["per_record_ns"] = run.seconds * 1e9 / kRecords;
  state.counters["file_bytes"] = static_cast<double>(f.fileBytes);
  state.counters["status"] = run.status;
}

void BM_List(benchmark::State& state) {
  const Fixture& f = fixture();
  const std::string tool = toolPath();
  for (auto _ : state) report(state, runProgram({tool, "list", "--tsv", f.file}, true));
}
BENCHMARK(BM_List)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_Verify(benchmark::State& state) {
  const Fixture& f = fixture();
  const std::string tool = toolPath();
  for (auto _ : state) report(state, runProgram({tool, "verify", f.file}, true));
}
BENCHMARK(BM_Verify)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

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
BENCHMARK(BM_DecoderAlone)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace
