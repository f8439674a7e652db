// SPDX-License-Identifier: GPL-3.0-or-later
// The work a compressed and encrypted package's load cannot avoid: the cipher
// and the decoder alone, on the payload of a real package file, already in
// memory. bench/one_copy.sh measures `kadrix-pak list` of the same file and
// divides. The package is named by KADRIX_BENCH_PACKAGE and its key by
// KADRIX_BENCH_KEY (both unset: the benchmark is skipped).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "container/QuavStreamRoutines.h"
#include "platform/FileStream.h"
#include "platform/MemoryStream.h"

namespace {

void BM_CipherAndDecoder(benchmark::State& state) {
  const char* path = std::getenv("KADRIX_BENCH_PACKAGE");
  const char* key = std::getenv("KADRIX_BENCH_KEY");
  if (path == nullptr || key == nullptr) {
    state.SkipWithError("KADRIX_BENCH_PACKAGE and KADRIX_BENCH_KEY name the package and its key");
    return;
  }
  kadrix::FileStream file(path, kadrix::FileStream::Mode::Read);
  kadrix::MemoryStream payload;
  file.seek(2);  // the two flag bytes
  payload.readFrom(file, file.size() - 2);
  kadrix::MemoryStream work;
  work.reserve(payload.size());
  for (auto _ : state) {
    state.PauseTiming();
    work.setSize(0);
    work.write(payload.data(), payload.size());
    kadrix::MemoryStream decoded;
    state.ResumeTiming();
    kadrix::QuavStreamRoutines::DecryptStream(work, key);
    work.seek(0);
    kadrix::QuavStreamRoutines::DecompressStream(work, decoded);
    benchmark::DoNotOptimize(decoded.data());
    state.counters["decoded_bytes"] = static_cast<double>(decoded.size());
  }
  state.SetBytesProcessed(state.iterations() * payload.size());
}
BENCHMARK(BM_CipherAndDecoder)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
