// SPDX-License-Identifier: GPL-3.0-or-later
// The codec against zlib on the same inputs, in one run:
//   CompressStream      vs  zlib compress2 at level 6, and the encoder as it
//                           was before its speed-up (same output, the tests'
//                           reference copy)
//   DecompressStream    vs  zlib inflate (memcpy of the same bytes is the limit)
// Inputs, built at start-up:
//   text    the licence texts Debian ships in /usr/share/common-licenses, read
//           at run time (generated English-like text when they are missing)
//   jpeg    a synthetic photo-like 1280x960 picture encoded by libjpeg at
//           quality 90
//   random  1 MiB of pseudo-random bytes
// Throughput is in bytes of uncompressed data per second; out_bytes is the
// compressed size and ratio out_bytes / input size. A codec entry point that
// fails (not built yet) skips its rows with the error instead of aborting.
#include "container/QuavStreamRoutines.h"
#include "platform/MemoryStream.h"

#include "BenchSupport.h"
#include "support/ReferenceLhEncoder.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using kadrix::MemoryStream;

enum class Input { Text, Jpeg, Random };

Bytes licenceTexts() {
  Bytes all;
  const std::filesystem::path dir = "/usr/share/common-licenses";
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.is_regular_file() && !e.is_symlink()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    all.insert(all.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (all.size() >= 64 * 1024) return all;
  // Fallback: English-like text from a small vocabulary.
  static const char* words[] = {"the ", "license ", "software ", "of ",         "a ",     "copy ",
                                "and ", "may ",     "you ",      "is ",         "in ",    "to ",
                                "any ", "work. ",   "\n",        "distribute ", "terms ", "this "};
  uint32_t x = 12345;
  all.clear();
  while (all.size() < 256 * 1024) {
    x = x * 1103515245u + 12345u;
    for (const char* p = words[(x >> 16) % std::size(words)]; *p; ++p)
      all.push_back(static_cast<uint8_t>(*p));
  }
  return all;
}

using kadrix::bench::xorshift;

Bytes randomBytes(size_t n) {
  Bytes v(n);
  uint32_t x = 2463534242u;
  for (auto& b : v) b = static_cast<uint8_t>(xorshift(x) >> 24);
  return v;
}

// Smooth shapes and gradients with a little sensor-like noise, so that the
// JPEG coder sees what it sees in a photograph.
Bytes syntheticJpeg() {
  constexpr int kWidth = 1280, kHeight = 960;
  Bytes rgb(static_cast<size_t>(kWidth) * kHeight * 3);
  uint32_t x = 7;
  for (int y = 0; y < kHeight; ++y) {
    for (int i = 0; i < kWidth; ++i) {
      const double u = i / static_cast<double>(kWidth), v = y / static_cast<double>(kHeight);
      const double sky = 150 + 80 * v + 20 * std::sin(u * 7.0 + v * 3.0);
      const double hill = std::sin(u * 5.0) * 0.1 + 0.6 < v ? 1.0 : 0.0;
      const double texture = 25 * std::sin(u * 90.0) * std::sin(v * 70.0 + u * 11.0);
      for (int c = 0; c < 3; ++c) {
        const double base = hill ? 60 + 40 * c + texture : sky - 35 * (2 - c);
        const double noise = static_cast<int>(xorshift(x) % 17) - 8;
        rgb[(static_cast<size_t>(y) * kWidth + i) * 3 + c] =
            static_cast<uint8_t>(std::clamp(base + noise, 0.0, 255.0));
      }
    }
  }
  return kadrix::bench::encodeJpeg(kWidth, kHeight, 90, [&](int y, uint8_t* row) {
    std::memcpy(row, &rgb[static_cast<size_t>(y) * kWidth * 3], static_cast<size_t>(kWidth) * 3);
  });
}

const Bytes& input(Input which) {
  static const Bytes text = licenceTexts();
  static const Bytes jpeg = syntheticJpeg();
  static const Bytes random = randomBytes(1 << 20);
  switch (which) {
    case Input::Text:
      return text;
    case Input::Jpeg:
      return jpeg;
    case Input::Random:
      return random;
  }
  return text;
}

// Our compressed form of an input, made once; empty with the error noted when
// the encoder fails.
const Bytes& ourCompressed(Input which, std::string& error) {
  static Bytes cache[3];
  static std::string errors[3];
  static bool made[3] = {};
  const int i = static_cast<int>(which);
  if (!made[i]) {
    made[i] = true;
    try {
      MemoryStream source(input(which));
      MemoryStream dest;
      kadrix::QuavStreamRoutines::CompressStream(source, dest);
      cache[i] = dest.toVector();
    } catch (const std::exception& e) {
      errors[i] = e.what();
    }
  }
  error = errors[i];
  return cache[i];
}

Bytes zlibCompressed(const Bytes& in) {
  uLongf size = compressBound(in.size());
  Bytes out(size);
  if (compress2(out.data(), &size, in.data(), in.size(), 6) != Z_OK)
    throw std::runtime_error("compress2 failed");
  out.resize(size);
  return out;
}

void report(benchmark::State& state, size_t inSize, size_t outSize) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(inSize));
  state.counters["out_bytes"] = static_cast<double>(outSize);
  state.counters["ratio"] = static_cast<double>(outSize) / static_cast<double>(inSize);
}

void BM_CompressStream(benchmark::State& state, Input which) {
  const Bytes& in = input(which);
  MemoryStream source(in);
  MemoryStream dest;
  try {
    for (auto _ : state) {
      source.seek(0);
      dest.setSize(0);
      kadrix::QuavStreamRoutines::CompressStream(source, dest);
      benchmark::DoNotOptimize(dest.data());
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  report(state, in.size(), static_cast<size_t>(dest.size()));
}

void BM_ReferenceCompress(benchmark::State& state, Input which) {
  const Bytes& in = input(which);
  MemoryStream source(in);
  MemoryStream dest;
  for (auto _ : state) {
    source.seek(0);
    dest.setSize(0);
    kadrix::test::referenceCompressStream(source, dest);
    benchmark::DoNotOptimize(dest.data());
  }
  report(state, in.size(), static_cast<size_t>(dest.size()));
}

void BM_ZlibCompress6(benchmark::State& state, Input which) {
  const Bytes& in = input(which);
  Bytes out(compressBound(in.size()));
  uLongf size = 0;
  for (auto _ : state) {
    size = out.size();
    if (compress2(out.data(), &size, in.data(), in.size(), 6) != Z_OK) {
      state.SkipWithError("compress2 failed");
      return;
    }
    benchmark::DoNotOptimize(out.data());
  }
  report(state, in.size(), size);
}

void BM_DecompressStream(benchmark::State& state, Input which) {
  const Bytes& in = input(which);
  std::string error;
  const Bytes& compressed = ourCompressed(which, error);
  if (!error.empty()) {
    state.SkipWithError(("no compressed input: " + error).c_str());
    return;
  }
  MemoryStream source(compressed);
  MemoryStream dest;
  dest.reserve(static_cast<int64_t>(in.size()));
  try {
    for (auto _ : state) {
      source.seek(0);
      dest.setSize(0);
      kadrix::QuavStreamRoutines::DecompressStream(source, dest);
      benchmark::DoNotOptimize(dest.data());
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  if (dest.toVector() != in) {
    state.SkipWithError("decompressed bytes differ from the input");
    return;
  }
  report(state, in.size(), compressed.size());
}

void BM_ZlibInflate(benchmark::State& state, Input which) {
  const Bytes& in = input(which);
  const Bytes compressed = zlibCompressed(in);
  Bytes out(in.size());
  for (auto _ : state) {
    uLongf size = out.size();
    if (uncompress(out.data(), &size, compressed.data(), compressed.size()) != Z_OK || size != in.size()) {
      state.SkipWithError("uncompress failed");
      return;
    }
    benchmark::DoNotOptimize(out.data());
  }
  report(state, in.size(), compressed.size());
}

void BM_Memcpy(benchmark::State& state, Input which) {
  const Bytes& in = input(which);
  Bytes out(in.size());
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  report(state, in.size(), in.size());
}

#define KADRIX_CODEC_BENCH(input)                               \
  BENCHMARK_CAPTURE(BM_CompressStream, input, Input::input);    \
  BENCHMARK_CAPTURE(BM_ReferenceCompress, input, Input::input); \
  BENCHMARK_CAPTURE(BM_ZlibCompress6, input, Input::input);     \
  BENCHMARK_CAPTURE(BM_DecompressStream, input, Input::input);  \
  BENCHMARK_CAPTURE(BM_ZlibInflate, input, Input::input);       \
  BENCHMARK_CAPTURE(BM_Memcpy, input, Input::input)

KADRIX_CODEC_BENCH(Text);
KADRIX_CODEC_BENCH(Jpeg);
KADRIX_CODEC_BENCH(Random);

}  // namespace
