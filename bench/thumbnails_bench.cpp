// SPDX-License-Identifier: GPL-3.0-or-later
// Thumbnails against libjpeg-turbo, in one run:
//   thumbnails a band at a time (fitJpegInBands, the strip's way)
//   LoadImageBitmap + FormatujMiniaturki (the whole bitmap, the way before)
//                                      vs  libjpeg-turbo's full-scale decode
// of the same five 24-megapixel JPEGs (6000 x 4000, photo-like content,
// quality 90, 4:2:0), built at start-up. The full-scale decode into a fresh
// bitmap per picture is the peer; the band thumbnails never make one, so they
// may come out below it. Time is per five pictures. Run with
// --benchmark_repetitions=N --benchmark_enable_random_interleaving=true on a
// busy machine and compare the medians.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>

#include "BenchSupport.h"
#include "display/BandThumbnail.h"
#include "display/Thumbnails.h"
#include "platform/MemoryStream.h"
#include "store/PackageStore.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kPictures = 5;

std::vector<uint8_t> photoLikeJpeg(int seed) {
  uint32_t noise = 2463534242u + static_cast<uint32_t>(seed);
  const auto clamp = [](double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  return kadrix::bench::encodeJpeg(kWidth, kHeight, 90, [&](int y, uint8_t* row) {
    for (int x = 0; x < kWidth; ++x) {
      const int grain = static_cast<int>(kadrix::bench::xorshift(noise) % 17) - 8;
      // Soft shapes and gradients with a little sensor grain.
      const double s = std::sin((x + seed * 700) * 0.0021) * std::cos(y * 0.0033) * 90;
      row[3 * x] = clamp(120 + s + x * 0.01 + grain);
      row[3 * x + 1] = clamp(110 + s * 0.6 + y * 0.02 + grain);
      row[3 * x + 2] = clamp(90 - s * 0.5 + ((x / 300 + y / 300) % 2) * 30 + grain);
    }
  });
}

// The five pictures, stored in a package store as the strip would find them.
struct Fixture {
  kadrix::PackageStore store;
  std::vector<std::vector<uint8_t>> files;

  Fixture() {
    store.newPackage(QStringLiteral("bench"));
    for (int i = 0; i < kPictures; ++i) {
      files.push_back(photoLikeJpeg(i));
      kadrix::TImageRecord r = kadrix::TImageRecord::templateRecord();
      r.Kind = 1;
      r.Width = kWidth;
      r.Height = kHeight;
      store.appendPicture(r, files.back());
    }
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_LoadImageBitmapAndFormatujMiniaturki(benchmark::State& state) {
  Fixture& f = fixture();
  int64_t bytes = 0;
  for (auto _ : state) {
    for (int i = 1; i <= kPictures; ++i) {
      const kadrix::LoadedPicture picture =
          f.store.LoadImageBitmap(*f.store.picture(static_cast<int32_t>(i)));
      QImage thumb;
      kadrix::FormatujMiniaturki(picture.SourceBitmap, thumb);
      benchmark::DoNotOptimize(thumb.constBits());
      bytes += f.store.picture(static_cast<int32_t>(i))->Size;
    }
  }
  state.SetItemsProcessed(state.iterations() * kPictures);
  state.SetBytesProcessed(bytes);
}

void BM_BandThumbnails(benchmark::State& state) {
  Fixture& f = fixture();
  int64_t bytes = 0;
  for (auto _ : state) {
    for (int i = 1; i <= kPictures; ++i) {
      const kadrix::StoredBytes stored = f.store.pictureBytes(static_cast<int32_t>(i));
      QImage thumb;
      kadrix::fitJpegInBands(stored.span(), thumb);
      benchmark::DoNotOptimize(thumb.constBits());
      bytes += static_cast<int64_t>(stored.size());
    }
  }
  state.SetItemsProcessed(state.iterations() * kPictures);
  state.SetBytesProcessed(bytes);
}

void BM_LibjpegFullScaleDecode(benchmark::State& state) {
  Fixture& f = fixture();
  int64_t bytes = 0;
  for (auto _ : state) {
    for (const auto& file : f.files) {
      const std::unique_ptr<uint8_t[]> pixels = kadrix::bench::decodeJpegFullScale(file.data(), file.size());
      benchmark::DoNotOptimize(pixels.get());
      bytes += static_cast<int64_t>(file.size());
    }
  }
  state.SetItemsProcessed(state.iterations() * kPictures);
  state.SetBytesProcessed(bytes);
}

// The share of the thumbnail work: fitting one decoded picture into a cell.
void BM_FormatujMiniaturkiOnly(benchmark::State& state) {
  Fixture& f = fixture();
  const kadrix::LoadedPicture picture = f.store.LoadImageBitmap(*f.store.picture(1));
  QImage thumb;
  for (auto _ : state) {
    kadrix::FormatujMiniaturki(picture.SourceBitmap, thumb);
    benchmark::DoNotOptimize(thumb.constBits());
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_FormatujMiniaturkiOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegFullScaleDecode)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_BandThumbnails)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_LoadImageBitmapAndFormatujMiniaturki)->Unit(benchmark::kMillisecond)->MinTime(3);
