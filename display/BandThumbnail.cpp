// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/BandThumbnail.h"

// Standard
#include <algorithm>
#include <climits>
#include <memory>
#include <new>
#include <vector>

// Local
#include "display/ResampleBoxes.h"
#include "platform/ExifOrientation.h"
#include "platform/JpegImage.h"

namespace kadrix {

namespace {

// How the boxes lie over the stored picture. The decoder hands over stored
// rows; under orientations 5 to 8 a stored row is an upright column. So the
// boxes "across" the stored rows are the thumbnail's rows (1 to 4) or its
// columns (5 to 8), those "along" a stored row the other ones, and a mirrored
// direction only turns a box [a, b] of upright indices into [n-1-b, n-1-a] of
// stored ones.
struct BoxPlan {
  bool transposed = false;  // stored rows are upright columns
  int bpp = 3;              // bytes per stored pixel: 3 (BGR) or 1 (gray)
  size_t stride = 0;        // bytes per stored row
  // The boxes across, in the order of the stored rows: their first and last
  // stored row and the thumbnail row (or column) each fills.
  std::vector<int64_t> acrossFirst, acrossLast;
  std::vector<int32_t> acrossTarget;
  // The boxes along a stored row, by thumbnail column (or row): their first
  // and last stored column.
  std::vector<int64_t> alongFirst, alongLast;
};

// The upright boxes [from[k], to[k]] over n indices as stored ones: the same,
// or mirrored. Without target the boxes keep their thumbnail index k; with
// it they are listed in stored order (a mirrored direction backwards) and
// target gives each one's k.
void storedBoxes(const std::vector<int64_t>& from, const std::vector<int64_t>& to, int64_t n, bool mirrored,
                 std::vector<int64_t>& first, std::vector<int64_t>& last, std::vector<int32_t>* target) {
  const size_t count = from.size();
  first.resize(count);
  last.resize(count);
  if (target) target->resize(count);
  for (size_t i = 0; i < count; ++i) {
    const size_t k = mirrored && target ? count - 1 - i : i;
    first[i] = mirrored ? n - 1 - to[k] : from[k];
    last[i] = mirrored ? n - 1 - from[k] : to[k];
    if (target) (*target)[i] = static_cast<int32_t>(k);
  }
}

BoxPlan planBoxes(int orientation, int storedWidth, int storedHeight, bool gray, int32_t targetWidth,
                  int32_t targetHeight, bool tiling) {
  BoxPlan plan;
  const int o = orientation;
  plan.transposed = swapsWidthAndHeight(o);
  plan.bpp = gray ? 1 : 3;
  plan.stride = static_cast<size_t>(storedWidth) * plan.bpp;
  const int64_t uprightWidth = plan.transposed ? storedHeight : storedWidth;
  const int64_t uprightHeight = plan.transposed ? storedWidth : storedHeight;
  std::vector<int64_t> x0, x1, y0, y1;
  const auto ends = tiling ? boxes::tilingBoxEnds : boxes::boxEnds;
  ends(targetWidth, static_cast<double>(uprightWidth) / targetWidth, uprightWidth - 1, x0, x1);
  ends(targetHeight, static_cast<double>(uprightHeight) / targetHeight, uprightHeight - 1, y0, y1);
  // Stored (x, y) is upright (u, v) with, by orientation (JpegImage::decodeUpright):
  //   1: u = x, v = y          2: u = W-1-x, v = y    3: u = W-1-x, v = H-1-y
  //   4: u = x, v = H-1-y      5: u = y, v = x        6: u = H-1-y, v = x
  //   7: u = H-1-y, v = W-1-x  8: u = y, v = W-1-x    (W, H the stored size)
  if (!plan.transposed) {
    storedBoxes(y0, y1, storedHeight, o == 3 || o == 4, plan.acrossFirst, plan.acrossLast,
                &plan.acrossTarget);
    storedBoxes(x0, x1, storedWidth, o == 2 || o == 3, plan.alongFirst, plan.alongLast, nullptr);
  } else {
    storedBoxes(x0, x1, storedHeight, o == 6 || o == 7, plan.acrossFirst, plan.acrossLast,
                &plan.acrossTarget);
    storedBoxes(y0, y1, storedWidth, o == 7 || o == 8, plan.alongFirst, plan.alongLast, nullptr);
  }
  return plan;
}

uint8_t clampByte(uint64_t v) { return static_cast<uint8_t>(std::min<uint64_t>(v, 255)); }

// Gathers the boxes across as the stored rows come: each box being gathered
// has a row of column sums (T wide enough for its number of rows), and once
// its last row is in, each box along that row adds its columns' sums and the
// thumbnail pixel gets the averages.
class BoxGatherer {
 public:
  virtual ~BoxGatherer() = default;
  virtual void addRows(int top, int rows, const uint8_t* samples) = 0;
};

template <typename T>
class SumsOf final : public BoxGatherer {
 public:
  SumsOf(BoxPlan plan, QImage& target) : plan_(std::move(plan)), target_(target) {
    // The most boxes across any one stored row; their sums are kept in turn
    // in that many rows of sums.
    const size_t n = plan_.acrossFirst.size();
    size_t needed = 1;
    for (size_t i = 0; i < n; ++i) {
      size_t j = i;
      while (j < n && plan_.acrossFirst[j] <= plan_.acrossLast[i]) ++j;
      needed = std::max(needed, j - i);
    }
    slotCount_ = needed;
    sums_.resize(needed * plan_.stride);
  }

  void addRows(int top, int rows, const uint8_t* samples) override {
    for (int i = 0; i < rows; ++i) addRow(top + i, samples + plan_.stride * static_cast<size_t>(i));
  }

 private:
  T* slot(size_t box) { return sums_.data() + (box % slotCount_) * plan_.stride; }

  void addRow(int64_t y, const uint8_t* row) {
    const size_t n = plan_.acrossFirst.size();
    while (next_ < n && plan_.acrossFirst[next_] <= y) std::fill_n(slot(next_++), plan_.stride, T{0});
    for (size_t box = first_; box < next_; ++box) add(slot(box), row, plan_.stride);
    while (first_ < next_ && plan_.acrossLast[first_] == y) finish(first_++);
  }

  // sums += row, in blocks the compiler turns into vector additions.
  static void add(T* __restrict sums, const uint8_t* __restrict row, size_t n) {
    constexpr size_t kBlock = 16;
    size_t i = 0;
    for (; i + kBlock <= n; i += kBlock) {
      for (size_t k = 0; k < kBlock; ++k) sums[i + k] = static_cast<T>(sums[i + k] + row[i + k]);
    }
    for (; i < n; ++i) sums[i] = static_cast<T>(sums[i] + row[i]);
  }

  void finish(size_t box) {
    const T* sums = slot(box);
    const int32_t k = plan_.acrossTarget[box];
    const auto rows = static_cast<uint64_t>(plan_.acrossLast[box] - plan_.acrossFirst[box] + 1);
    const int bpp = plan_.bpp;
    for (size_t j = 0; j < plan_.alongFirst.size(); ++j) {
      uint64_t b = 0, g = 0, r = 0;
      for (int64_t x = plan_.alongFirst[j]; x <= plan_.alongLast[j]; ++x) {
        const T* s = sums + x * bpp;
        b += s[0];
        if (bpp == 3) {
          g += s[1];
          r += s[2];
        }
      }
      if (bpp == 1) g = r = b;
      const uint64_t count = rows * static_cast<uint64_t>(plan_.alongLast[j] - plan_.alongFirst[j] + 1);
      const int row = plan_.transposed ? static_cast<int>(j) : k;
      const int column = plan_.transposed ? k : static_cast<int>(j);
      uint8_t* out = target_.scanLine(row) + 3 * static_cast<size_t>(column);
      out[0] = clampByte(b / count);
      out[1] = clampByte(g / count);
      out[2] = clampByte(r / count);
    }
  }

  const BoxPlan plan_;
  QImage& target_;
  std::vector<T> sums_;
  size_t slotCount_ = 1;
  size_t next_ = 0;   // boxes before this one have been started
  size_t first_ = 0;  // boxes before this one are finished
};

std::unique_ptr<BoxGatherer> gathererFor(BoxPlan plan, QImage& target) {
  // Column sums of 8-bit samples: 16 bits hold 257 rows, 32 bits 16 million.
  int64_t tallest = 0;
  for (size_t i = 0; i < plan.acrossFirst.size(); ++i) {
    tallest = std::max(tallest, plan.acrossLast[i] - plan.acrossFirst[i] + 1);
  }
  if (tallest <= int64_t{UINT16_MAX} / 255)
    return std::make_unique<SumsOf<uint16_t>>(std::move(plan), target);
  if (tallest <= int64_t{UINT32_MAX} / 255)
    return std::make_unique<SumsOf<uint32_t>>(std::move(plan), target);
  return std::make_unique<SumsOf<uint64_t>>(std::move(plan), target);
}

// The thumbnail from jpeg decoded at 1/scaleDenom. known: the fit the
// full-size picture has (a scaled decode does not tell the full size);
// without it the fit is the decoded picture's own.
ThumbnailFit fitDecodedBands(std::span<const uint8_t> jpeg, int orientation, int scaleDenom,
                             const ThumbnailFit* known, QImage& ThumbBitmap, const ThumbnailBox& box) {
  ThumbnailFit fit;
  QImage whole;  // a picture that fits a cell as it is
  QImage target;
  std::unique_ptr<BoxGatherer> gatherer;
  size_t stride = 0;
  DecodeJpegBands(
      jpeg,
      [&](int width, int height, bool gray) {
        const QSize upright = uprightSize(width, height, orientation);
        fit = known ? *known : fitInBox(upright.width(), upright.height(), box);
        stride = static_cast<size_t>(width) * (gray ? 1 : 3);
        if (!fit.resampled) {
          whole = QImage(width, height, gray ? QImage::Format_Indexed8 : QImage::Format_BGR888);
          if (whole.isNull()) throw std::bad_alloc();
          return;
        }
        const int32_t targetWidth = fit.BitmapWidth;
        const int32_t targetHeight = fit.BitmapHeight;
        target = QImage(targetWidth, targetHeight, QImage::Format_BGR888);
        if (target.isNull()) throw std::bad_alloc();
        gatherer = gathererFor(
            planBoxes(orientation, width, height, gray, targetWidth, targetHeight, scaleDenom > 1), target);
      },
      [&](int top, int rows, const uint8_t* samples) {
        if (gatherer) {
          gatherer->addRows(top, rows, samples);
          return;
        }
        for (int i = 0; i < rows; ++i) {
          std::copy_n(samples + stride * static_cast<size_t>(i), stride, whole.scanLine(top + i));
        }
      },
      nullptr, scaleDenom);
  if (gatherer) {
    ThumbBitmap = std::move(target);
    ThumbBitmap.setDevicePixelRatio(box.ratio);
    return fit;
  }
  if (whole.format() == QImage::Format_Indexed8) {
    QVector<QRgb> grays(256);
    for (int i = 0; i < 256; ++i) grays[i] = qRgb(i, i, i);
    whole.setColorTable(grays);
  }
  return FormatujMiniaturki(orientUpright(whole, orientation), ThumbBitmap, box);
}

}  // namespace

ThumbnailFit fitJpegInBands(std::span<const uint8_t> jpeg, QImage& ThumbBitmap) {
  return fitJpegInBands(jpeg, ThumbBitmap, ThumbnailBox{});
}

ThumbnailFit fitJpegInBands(std::span<const uint8_t> jpeg, QImage& ThumbBitmap, const ThumbnailBox& box) {
  return fitDecodedBands(jpeg, exifOrientation(jpeg), 1, nullptr, ThumbBitmap, box);
}

int thumbnailScaleDenom(int64_t width, int64_t height, const ThumbnailBox& box) {
  const ThumbnailFit fit = fitInBox(width, height, box);
  if (!fit.resampled || width > INT32_MAX || height > INT32_MAX) return 1;
  return JpegScaleDenomFor(static_cast<int>(width), static_cast<int>(height),
                           QSize(fit.BitmapWidth, fit.BitmapHeight));
}

ThumbnailFit fitJpegScaled(const JpegImage& jpeg, QImage& ThumbBitmap, const ThumbnailBox& box) {
  const int orientation = jpeg.orientation();
  const QSize upright = uprightSize(jpeg.width(), jpeg.height(), orientation);
  const int denom = thumbnailScaleDenom(upright.width(), upright.height(), box);
  if (denom == 1) return fitJpegInBands(jpeg.bytes(), ThumbBitmap, box);
  const ThumbnailFit fit = fitInBox(upright.width(), upright.height(), box);
  return fitDecodedBands(jpeg.bytes(), orientation, denom, &fit, ThumbBitmap, box);
}

}  // namespace kadrix
