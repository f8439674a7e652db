// SPDX-License-Identifier: GPL-3.0-or-later
// ThumbnailResult: one picture's thumbnail, or why there is none, as a
// value handed from the decoding threads to the window's thread.
//
// makeThumbnail is the one place where a picture's stored bytes become its
// thumbnail: the JPEG header is read, the picture decoded at full size by the
// given decode (upright by default), and fitted into a cell by
// FormatujMiniaturki. It never throws; whatever reading or decoding raised
// is the result's error, to be raised again where the picture is shown. It
// keeps nothing and is safe on any thread, as far as decode is.
#pragma once

// Qt
#include <QImage>

// Standard
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

// Local
#include "display/ThumbnailCache.h"

namespace kadrix {

class JpegImage;

struct ThumbnailResult {
  int32_t n = 0;                    // the picture's number
  CachedThumbnail thumbnail;        // valid when error is empty
  std::exception_ptr error;         // what reading or decoding the picture raised
  std::optional<bool> progressive;  // its JPEG's flag, once its header was read

  bool ok() const { return !error; }
};

// The full-size decode of a JPEG whose header was read. Called from several
// threads at once; it may throw.
using ThumbnailDecode = std::function<QImage(const JpegImage&)>;

// The upright full-size decode (JpegImage::decodeUpright).
ThumbnailDecode uprightDecode();

// Picture n's thumbnail made from a copy of its stored bytes, which the JPEG
// object takes over (see above).
ThumbnailResult makeThumbnail(int32_t n, std::vector<uint8_t> bytes, const ThumbnailDecode& decode);

}  // namespace kadrix
