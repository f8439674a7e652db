// SPDX-License-Identifier: GPL-3.0-or-later
// The sealed mode against the compatible one, in one run.
//
// - Cost of one password guess: deriving the sealed key at the program's
//   cost (SealCost::Default) against keying the compatible cipher, which is
//   all a guess costs there. "ratio" = derivation time / keying time.
//   Wall-clock time: the derivation is memory-bound, and that is what a
//   user waits for when saving or opening.
// - The dearest file there can be: the cost per password tried of a sealed
//   file stating the old cap (16 passes over 1 GiB) against one stating the
//   cap now (4 passes over 1 GiB, libsodium's "sensitive" cost), each
//   derived in a child process whose peak memory comes from wait4.
//   "ratio" = the old cap's time / the cap's, measured in the same run.
// - Payload speed: sealing 64 MiB (at the lowest derivation cost, so the
//   chunks dominate) against EncryptStream on the same bytes, both shown
//   as bytes per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include <sodium.h>

#include "BenchSupport.h"
#include "container/Blowfish.h"
#include "container/QuavStreamRoutines.h"
#include "container/SealedKey.h"
#include "container/SealedStream.h"
#include "platform/MemoryStream.h"

namespace {

using kadrix::SealCost;
namespace SealedStream = kadrix::SealedStream;

constexpr int64_t kSize = int64_t{64} << 20;
const std::string kPassword = "porównanie kosztu";

void BM_SealedKeyDerivationDefaultCost(benchmark::State& state) {
  kadrix::Blowfish cipher;
  // The peer's time per keying, measured here in the same run.
  const auto start = std::chrono::steady_clock::now();
  constexpr int kKeyings = 2000;
  for (int i = 0; i < kKeyings; ++i) benchmark::DoNotOptimize(cipher.SetCipherKey(kPassword));
  const double keyingSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kKeyings;

  double spent = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    SealedStream::Sealer sealer({0x20, SealedStream::kSealedFlag}, kPassword, SealCost::Default());
    spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  const double perDerivation = spent / static_cast<double>(state.iterations());
  state.counters["seconds"] = perDerivation;
  state.counters["ratio"] = perDerivation / keyingSeconds;
}

// One password tried against a file stating passes over 1 GiB, the way the
// reader derives it (libsodium's Argon2id), in a measured child.
kadrix::bench::Run tryOnePassword(uint32_t passes) {
  return kadrix::bench::runChild([passes] {
    unsigned char key[32];
    const unsigned char salt[16] = {};
    return crypto_pwhash(key, sizeof key, kPassword.data(), kPassword.size(), salt, passes, size_t{1} << 30,
                         crypto_pwhash_ALG_ARGON2ID13) == 0
               ? 0
               : 1;
  });
}

void BM_WorstFilePerPassword(benchmark::State& state) {
  double before = 0, after = 0;
  int64_t beforePeak = 0, afterPeak = 0;
  for (auto _ : state) {
    const kadrix::bench::Run old = tryOnePassword(16);
    const kadrix::bench::Run now = tryOnePassword(kadrix::kMaxSealOpsLimit);
    before += old.seconds;
    after += now.seconds;
    beforePeak = std::max(beforePeak, old.peakBytes);
    afterPeak = std::max(afterPeak, now.peakBytes);
    state.SetIterationTime(now.seconds);
    if (old.status != 0 || now.status != 0) state.SkipWithError("the derivation failed");
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["old_cap_s"] = before / n;
  state.counters["cap_s"] = after / n;
  state.counters["old_cap_peak_mib"] = static_cast<double>(beforePeak) / (1 << 20);
  state.counters["cap_peak_mib"] = static_cast<double>(afterPeak) / (1 << 20);
  state.counters["ratio"] = before / after;
}

void BM_EncryptStream(benchmark::State& state) {
  kadrix::MemoryStream stream(kadrix::bench::pseudoRandomBytes(kSize - 8));
  for (auto _ : state) {
    kadrix::QuavStreamRoutines::EncryptStream(stream, kPassword);
    stream.setSize(kSize - 8);
    benchmark::DoNotOptimize(stream.data());
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}

void BM_Seal(benchmark::State& state) {
  kadrix::MemoryStream source(kadrix::bench::pseudoRandomBytes(kSize));
  kadrix::MemoryStream dest;
  dest.reserve(SealedStream::SealedSize(kSize));
  for (auto _ : state) {
    state.PauseTiming();
    SealedStream::Sealer sealer({0x20, SealedStream::kSealedFlag}, kPassword, SealCost::Lowest());
    source.seek(0);
    dest.setSize(0);
    state.ResumeTiming();
    sealer.Seal(source, dest, nullptr);
    benchmark::DoNotOptimize(dest.data());
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}

}  // namespace

BENCHMARK(BM_SealedKeyDerivationDefaultCost)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_WorstFilePerPassword)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_EncryptStream)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Seal)->Unit(benchmark::kMillisecond)->MinTime(1.0);
