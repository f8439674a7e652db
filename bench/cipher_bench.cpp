// SPDX-License-Identifier: GPL-3.0-or-later
// Payload encryption speed: EncryptStream and DecryptStream against OpenSSL's
// Blowfish in ECB mode (BF_ecb_encrypt, one call per 8-byte block) on the
// same 64 MiB, in one run. Each OpenSSL benchmark also reports ratio = our
// throughput / OpenSSL's for the same direction (above 1: we are faster).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "container/Blowfish.h"
#include "container/QuavStreamRoutines.h"
#include "platform/MemoryStream.h"

// The low-level Blowfish interface is deprecated in OpenSSL 3, but it is the
// peer we measure against.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <openssl/blowfish.h>

namespace {

constexpr int64_t kSize = int64_t{64} << 20;
const std::string kKey = "porównanie szybkości";

// Our block layout is the standard one with each half's bytes reversed; both
// must encipher alike before their speeds are worth comparing.
bool agreesWithOpenSsl() {
  auto ours = kadrix::bench::pseudoRandomBytes(64);
  auto theirs = ours;
  for (size_t i = 0; i < theirs.size(); i += 4) std::reverse(theirs.begin() + i, theirs.begin() + i + 4);
  kadrix::Blowfish cipher;
  cipher.SetCipherKey(kKey);
  cipher.encryptBlocks(ours.data(), ours.size() / 8);
  BF_KEY key;
  BF_set_key(&key, static_cast<int>(kKey.size()), reinterpret_cast<const unsigned char*>(kKey.data()));
  for (size_t i = 0; i < theirs.size(); i += 8) BF_ecb_encrypt(&theirs[i], &theirs[i], &key, BF_ENCRYPT);
  for (size_t i = 0; i < theirs.size(); i += 4) std::reverse(theirs.begin() + i, theirs.begin() + i + 4);
  return ours == theirs;
}

double oursEncrypt = 0, oursDecrypt = 0;  // bytes per second, for the ratios

// This thread's processor time, as the benchmark library's rates use, so
// that other work on the machine does not skew the ratios.
double threadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

template <typename Body>
double timed(benchmark::State& state, Body body) {
  double spent = 0;
  for (auto _ : state) {
    const double start = threadSeconds();
    body();
    spent += threadSeconds() - start;
  }
  state.SetBytesProcessed(state.iterations() * kSize);
  return static_cast<double>(state.iterations() * kSize) / spent;
}

void BM_EncryptStream(benchmark::State& state) {
  if (!agreesWithOpenSsl()) return state.SkipWithError("cipher disagrees with OpenSSL");
  // kSize - 8 data bytes pad to exactly kSize.
  kadrix::MemoryStream stream(kadrix::bench::pseudoRandomBytes(kSize - 8));
  oursEncrypt = timed(state, [&] {
    kadrix::QuavStreamRoutines::EncryptStream(stream, kKey);
    stream.setSize(kSize - 8);
    benchmark::DoNotOptimize(stream.data());
  });
}

void BM_DecryptStream(benchmark::State& state) {
  kadrix::MemoryStream stream(kadrix::bench::pseudoRandomBytes(kSize - 8));
  kadrix::QuavStreamRoutines::EncryptStream(stream, kKey);
  oursDecrypt = timed(state, [&] {
    kadrix::QuavStreamRoutines::DecryptStream(stream, kKey);
    stream.setSize(kSize);
    benchmark::DoNotOptimize(stream.data());
  });
}

void openSsl(benchmark::State& state, int direction, double ours) {
  std::vector<uint8_t> data = kadrix::bench::pseudoRandomBytes(kSize);
  BF_KEY key;
  const double theirs = timed(state, [&] {
    BF_set_key(&key, static_cast<int>(kKey.size()), reinterpret_cast<const unsigned char*>(kKey.data()));
    for (int64_t i = 0; i < kSize; i += 8) BF_ecb_encrypt(&data[i], &data[i], &key, direction);
    benchmark::DoNotOptimize(data.data());
  });
  if (ours > 0) state.counters["ratio"] = ours / theirs;
}

void BM_OpenSSL_BF_ecb_encrypt(benchmark::State& state) { openSsl(state, BF_ENCRYPT, oursEncrypt); }
void BM_OpenSSL_BF_ecb_decrypt(benchmark::State& state) { openSsl(state, BF_DECRYPT, oursDecrypt); }

}  // namespace

BENCHMARK(BM_EncryptStream)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DecryptStream)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OpenSSL_BF_ecb_encrypt)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OpenSSL_BF_ecb_decrypt)->Unit(benchmark::kMillisecond)->MinTime(2.0);

#pragma GCC diagnostic pop
