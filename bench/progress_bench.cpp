// SPDX-License-Identifier: GPL-3.0-or-later
// What telling progress costs: saving and loading an 8 MiB container entry
// (pseudo-random bytes, like JPEG data) with and without a progress hook, for
// each way the payload is stored. The run without a hook is the peer; the
// hook itself does nothing but count its calls (calls per iteration shown),
// so the difference is the cost of reporting in pieces.
#include "BenchSupport.h"
#include "container/QuavStreamCol.h"
#include "platform/MemoryStream.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using kadrix::MemoryStream;
using kadrix::TQuavStreams;

constexpr size_t kEntryBytes = size_t{8} << 20;

const std::vector<uint8_t>& entryBytes() {
  static const std::vector<uint8_t> bytes = kadrix::bench::pseudoRandomBytes(kEntryBytes);
  return bytes;
}

// range(0): 0 stored, 1 compressed, 2 encrypted.
void prepare(TQuavStreams& q, const benchmark::State& state) {
  q.SetCompressed(state.range(0) == 1);
  q.SetEncrypted(state.range(0) == 2);
  q.SetKey("haslo");
}

// range(1): 1 with a hook, which counts its calls.
void watch(TQuavStreams& q, const benchmark::State& state, int64_t& calls) {
  if (state.range(1) == 1) q.SetOnProgress([&calls](int64_t, int64_t) { return ++calls > 0; });
}

void BM_Save(benchmark::State& state) {
  TQuavStreams q;
  int64_t calls = 0;
  prepare(q, state);
  watch(q, state, calls);
  MemoryStream entry(entryBytes());
  q.AddStream("k#z5i3t", entry);
  for (auto _ : state) {
    MemoryStream out;
    q.SaveToStream(out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kEntryBytes));
  state.counters["hook_calls"] = static_cast<double>(calls) / static_cast<double>(state.iterations());
}

void BM_Load(benchmark::State& state) {
  TQuavStreams q;
  int64_t calls = 0;
  prepare(q, state);
  MemoryStream entry(entryBytes());
  q.AddStream("k#z5i3t", entry);
  MemoryStream file;
  q.SaveToStream(file);
  watch(q, state, calls);
  for (auto _ : state) {
    q.LoadFromStream(file);
    benchmark::DoNotOptimize(q.StreamCount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kEntryBytes));
  state.counters["hook_calls"] = static_cast<double>(calls) / static_cast<double>(state.iterations());
}

void Args(benchmark::internal::Benchmark* b) {
  b->ArgNames({"payload", "hook"});
  for (int payload : {0, 1, 2})
    for (int hook : {0, 1}) b->Args({payload, hook});
  b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_Save)->Apply(Args);
BENCHMARK(BM_Load)->Apply(Args);
