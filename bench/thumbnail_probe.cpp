// SPDX-License-Identifier: GPL-3.0-or-later
// A process that makes thumbnails and nothing else, so that its peak memory
// (measured from outside, bench/thumbnail_memory.sh) is the thumbnail's:
//
//   thumbnail_probe make FILE WIDTH HEIGHT   writes a photo-like JPEG
//                                            (quality 90, 4:2:0), encoded a
//                                            row at a time
//   thumbnail_probe bands FILE...            each file's thumbnail as the strip
//                                            makes it (makeThumbnail: a band
//                                            of rows at a time)
//   thumbnail_probe whole FILE...            each file's thumbnail from the
//                                            whole decoded picture (the way
//                                            before bands)
//
// Each file is read into memory first, as the package's data block holds it.
// Prints each thumbnail's size and a checksum of its pixels, so that the two
// ways can be compared.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "display/ThumbnailResult.h"
#include "display/Thumbnails.h"
#include "platform/JpegImage.h"

namespace {

int make(const char* path, int width, int height) {
  uint32_t noise = 2463534242u;
  const auto clamp = [](double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  const std::vector<uint8_t> bytes = kadrix::bench::encodeJpeg(width, height, 90, [&](int y, uint8_t* row) {
    for (int x = 0; x < width; ++x) {
      const int grain = static_cast<int>(kadrix::bench::xorshift(noise) % 5) - 2;
      const double s = std::sin(x * 0.0011) * std::cos(y * 0.0017) * 90;
      row[3 * x] = clamp(120 + s + grain);
      row[3 * x + 1] = clamp(110 + s * 0.6 + y * 0.005 + grain);
      row[3 * x + 2] = clamp(90 - s * 0.5 + ((x / 900 + y / 900) % 2) * 30 + grain);
    }
  });
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return out ? 0 : 1;
}

uint64_t checksum(const QImage& image) {
  uint64_t sum = 1469598103934665603ull;
  for (int y = 0; y < image.height(); ++y) {
    const uint8_t* row = image.constScanLine(y);
    for (int i = 0; i < image.width() * 3; ++i) sum = (sum ^ row[i]) * 1099511628211ull;
  }
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "make" && argc == 5) return make(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  if ((mode != "bands" && mode != "whole") || argc < 3) {
    std::fprintf(stderr, "usage: thumbnail_probe make FILE WIDTH HEIGHT | bands FILE... | whole FILE...\n");
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    QImage thumb;
    kadrix::ThumbnailFit fit;
    try {
      if (mode == "bands") {
        kadrix::ThumbnailResult result = kadrix::makeThumbnail(i, std::move(bytes), kadrix::bandDecode());
        if (!result.ok()) std::rethrow_exception(result.error);
        fit = result.thumbnail.fit;
        thumb = std::move(result.thumbnail.ThumbBitmap);
      } else {
        kadrix::JpegImage jpeg;
        jpeg.loadFromBytes(bytes);
        fit = kadrix::FormatujMiniaturki(jpeg.decodeUpright(), thumb);
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", argv[i], e.what());
      return 1;
    }
    std::printf("%s %dx%d %016llx\n", argv[i], fit.ThumbWidth, fit.ThumbHeight,
                static_cast<unsigned long long>(checksum(thumb)));
  }
  return 0;
}
