// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/ThumbnailResult.h"

// Local
#include "display/BandThumbnail.h"
#include "platform/JpegImage.h"

// Standard
#include <utility>

namespace kadrix {

ThumbnailDecode bandDecode() {
  return [](const JpegImage& jpeg, QImage& ThumbBitmap, const ThumbnailBox& box) {
    // A Scaled box decodes from the JPEG object; every other kind goes through fitJpegInBands over
    // its bytes.
    if (box.kind == ThumbnailKind::Scaled) return fitJpegScaled(jpeg, ThumbBitmap, box);
    return fitJpegInBands(jpeg.bytes(), ThumbBitmap, box);
  };
}

ThumbnailResult makeThumbnail(int32_t n, std::vector<uint8_t> bytes, const ThumbnailDecode& decode,
                              const ThumbnailBox& box) {
  ThumbnailResult result;
  result.n = n;
  try {
    JpegImage jpeg;
    jpeg.loadFromBytes(std::move(bytes));
    // The flag is set as soon as the header is read, so a failed decode still reports it.
    result.progressive = jpeg.progressive();
    result.thumbnail.fit = decode(jpeg, result.thumbnail.ThumbBitmap, box);
    result.thumbnail.progressive = jpeg.progressive();
  } catch (...) {
    // On failure the thumbnail is reset, so no partly made bitmap travels with the error.
    result.thumbnail = CachedThumbnail{};
    result.error = std::current_exception();
  }
  return result;
}

}  // namespace kadrix
