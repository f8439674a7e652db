// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/PicturePyramid.h"

// Standard
#include <algorithm>
#include <cstdint>

// Local
#include "display/ImageWipe.h"

namespace kadrix {

namespace {

// The rounded mean of four 32-bit pixels, channel by channel: two channels
// at a time in the lanes of 0x00FF00FF, where four sums of 255 cannot carry.
inline uint32_t mean4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  constexpr uint32_t kLanes = 0x00FF00FFu;
  constexpr uint32_t kHalf = 0x00020002u;
  const uint32_t low = ((a & kLanes) + (b & kLanes) + (c & kLanes) + (d & kLanes) + kHalf) >> 2;
  const uint32_t high =
      (((a >> 8) & kLanes) + ((b >> 8) & kLanes) + ((c >> 8) & kLanes) + ((d >> 8) & kLanes) + kHalf) >> 2;
  return (low & kLanes) | ((high & kLanes) << 8);
}

}  // namespace

void PicturePyramid::wipe() {
  // The smaller levels first: each is made from the one before, none shares
  // pixels with another.
  for (auto level = levels_.rbegin(); level != levels_.rend(); ++level) wipeImage(*level);
  levels_.clear();
}

PicturePyramid::PicturePyramid(const QImage& picture) {
  if (picture.isNull()) return;
  const QImage::Format format =
      picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
  if (picture.format() == format) {
    levels_.push_back(picture);
  } else if (picture.format() == QImage::Format_BGR888) {
    levels_.push_back(fromBgr(picture));
  } else {
    levels_.push_back(picture.convertToFormat(format));
  }
  while (levels_.back().width() > kSmallestSide || levels_.back().height() > kSmallestSide) {
    QImage next = halve(levels_.back());
    levels_.push_back(std::move(next));
  }
}

int PicturePyramid::levelFor(double scale) const {
  int index = 0;
  // Level i has about 2^-i of the picture's pixels along each side; its true
  // scale is measured, as rounding up makes odd sides a little larger.
  const double width = levels_.empty() ? 0 : levels_.front().width();
  while (index + 1 < levelCount() && levels_[static_cast<size_t>(index) + 1].width() >= scale * width)
    ++index;
  return index;
}

QImage PicturePyramid::fromBgr(const QImage& bgr) {
  // The decoder's bitmaps: bytes blue, green, red; one pass, no alpha.
  const int w = bgr.width();
  QImage out(bgr.size(), QImage::Format_RGB32);
  if (out.isNull()) return out;
  for (int y = 0; y < bgr.height(); ++y) {
    const uint8_t* in = bgr.constScanLine(y);
    auto* row = reinterpret_cast<uint32_t*>(out.scanLine(y));
    for (int x = 0; x < w; ++x, in += 3) {
      row[x] = 0xFF000000u | (uint32_t{in[2]} << 16) | (uint32_t{in[1]} << 8) | in[0];
    }
  }
  return out;
}

QImage PicturePyramid::halve(const QImage& image) {
  const int w = image.width();
  const int h = image.height();
  const int hw = (w + 1) / 2;
  const int hh = (h + 1) / 2;
  QImage half(hw, hh, image.format());
  if (half.isNull()) return half;
  for (int y = 0; y < hh; ++y) {
    const auto* top = reinterpret_cast<const uint32_t*>(image.constScanLine(2 * y));
    const auto* bottom = reinterpret_cast<const uint32_t*>(image.constScanLine(std::min(2 * y + 1, h - 1)));
    auto* out = reinterpret_cast<uint32_t*>(half.scanLine(y));
    const int pairs = w / 2;
    for (int x = 0; x < pairs; ++x) {
      out[x] = mean4(top[2 * x], top[2 * x + 1], bottom[2 * x], bottom[2 * x + 1]);
    }
    if (w % 2 != 0) out[pairs] = mean4(top[w - 1], top[w - 1], bottom[w - 1], bottom[w - 1]);
  }
  return half;
}

}  // namespace kadrix
