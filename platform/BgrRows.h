// SPDX-License-Identifier: GPL-3.0-or-later
// BgrRows: the rows of a bitmap as BGR triples (QImage::Format_BGR888), read
// from the top down. A bitmap of another format is converted a band of
// kBandRows rows at a time, never as a whole copy; each row is the one
// converting the whole bitmap gives.
#pragma once

// Qt
#include <QImage>

// Standard
#include <algorithm>
#include <cstdint>

namespace kadrix {

class BgrRows {
 public:
  static constexpr int kBandRows = 64;

  // bitmap must outlive this object.
  explicit BgrRows(const QImage& bitmap)
      : bitmap_(bitmap), direct_(bitmap.format() == QImage::Format_BGR888) {}

  // Row y, valid until a row outside the current band is asked for; rows are
  // asked for in order (a row may be asked for again). Null when there is no
  // memory for the band.
  const uint8_t* row(int y) {
    if (direct_) return bitmap_.constScanLine(y);
    if (band_.isNull() || y < bandTop_ || y >= bandTop_ + band_.height()) {
      bandTop_ = y;
      const int rows = std::min(kBandRows, bitmap_.height() - y);
      band_ = bitmap_.copy(0, y, bitmap_.width(), rows).convertToFormat(QImage::Format_BGR888);
      if (band_.isNull()) return nullptr;
    }
    return band_.constScanLine(y - bandTop_);
  }

 private:
  const QImage& bitmap_;
  const bool direct_;
  QImage band_;
  int bandTop_ = 0;
};

}  // namespace kadrix
