// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: exifOrientation on arbitrary bytes.
//
// The input is read twice: as a whole JPEG file, and as the TIFF structure of
// an EXIF segment placed right after the start of an otherwise empty JPEG, so
// that the fuzzer reaches the directory reading without first having to find
// a valid marker walk. Each answer must be an orientation 1..8, the same when
// asked twice, and turning a small picture by it must give uprightSize.
// Anything else, or any sanitizer report, is a finding.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/ExifOrientation.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void checkAnswer(std::span<const uint8_t> bytes) {
  const int orientation = kadrix::exifOrientation(bytes);
  check(orientation >= 1 && orientation <= 8);
  check(kadrix::exifOrientation(bytes) == orientation);
  static const QImage picture = [] {
    QImage image(3, 2, QImage::Format_BGR888);
    image.fill(Qt::gray);
    return image;
  }();
  check(kadrix::orientUpright(picture, orientation).size() == kadrix::uprightSize(3, 2, orientation));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  checkAnswer(std::span<const uint8_t>(data, size));

  // A segment's length field has 16 bits.
  constexpr size_t kMaxTiff = 0xFFFF - 2 - 6;
  const size_t tiffSize = size < kMaxTiff ? size : kMaxTiff;
  const size_t length = 2 + 6 + tiffSize;
  std::vector<uint8_t> jpeg{
      0xFF, 0xD8, 0xFF, 0xE1, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), 'E', 'x',
      'i',  'f',  0,    0};
  jpeg.insert(jpeg.end(), data, data + tiffSize);
  jpeg.insert(jpeg.end(), {0xFF, 0xD9});
  checkAnswer(jpeg);
  return 0;
}
