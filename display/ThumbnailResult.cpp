// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/ThumbnailResult.h"

// Local
#include "display/Thumbnails.h"
#include "platform/JpegImage.h"

// Standard
#include <utility>

namespace kadrix {

ThumbnailDecode uprightDecode() {
  return [](const JpegImage& jpeg) { return jpeg.decodeUpright(); };
}

ThumbnailResult makeThumbnail(int32_t n, std::vector<uint8_t> bytes, const ThumbnailDecode& decode) {
  ThumbnailResult result;
  result.n = n;
  try {
    JpegImage jpeg;
    jpeg.loadFromBytes(std::move(bytes));
    result.progressive = jpeg.progressive();
    const QImage source = decode(jpeg);
    result.thumbnail.fit = FormatujMiniaturki(source, result.thumbnail.ThumbBitmap);
    result.thumbnail.progressive = jpeg.progressive();
  } catch (...) {
    result.thumbnail = CachedThumbnail{};
    result.error = std::current_exception();
  }
  return result;
}

}  // namespace kadrix
