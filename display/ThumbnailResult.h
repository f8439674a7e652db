// SPDX-License-Identifier: GPL-3.0-or-later
// ThumbnailResult: one picture's thumbnail, or why there is none, as a
// value handed from the decoding threads to the window's thread.
//
// makeThumbnail is the one place where a picture's stored bytes become its
// thumbnail: the JPEG header is read, then the given decode makes the
// thumbnail -- by default a band of rows at a time (fitJpegInBands), never
// holding the whole decoded picture, pixel for pixel what the upright
// full-size decode fitted by FormatujMiniaturki gives; for a box of the
// Scaled kind from the picture decoded at a reduced scale. It never throws;
// whatever reading or decoding raised is the result's error, to be raised
// again where the picture is shown. It keeps nothing and is safe on any
// thread, as far as decode is.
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
#include "display/Thumbnails.h"

namespace kadrix {

class JpegImage;

struct ThumbnailResult {
  int32_t n = 0;                    // the picture's number
  CachedThumbnail thumbnail;        // valid when error is empty
  std::exception_ptr error;         // what reading or decoding the picture raised
  std::optional<bool> progressive;  // its JPEG's flag, once its header was read

  bool ok() const { return !error; }
};

// The decode of a JPEG whose header was read into its thumbnail for a cell of
// box, written to ThumbBitmap, with the thumbnail's fit in the cell. Called
// from several threads at once; it may throw.
using ThumbnailDecode =
    std::function<ThumbnailFit(const JpegImage& jpeg, QImage& ThumbBitmap, const ThumbnailBox& box)>;

// The thumbnail made a band of rows at a time, of the box's kind: exact
// (fitJpegInBands over the JPEG's bytes) or at the decoder's scale
// (fitJpegScaled).
ThumbnailDecode bandDecode();

// Picture n's thumbnail for a cell of box made from a copy of its stored
// bytes, which the JPEG object takes over (see above).
ThumbnailResult makeThumbnail(int32_t n, std::vector<uint8_t> bytes, const ThumbnailDecode& decode,
                              const ThumbnailBox& box = {});

}  // namespace kadrix
