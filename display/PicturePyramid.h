// SPDX-License-Identifier: GPL-3.0-or-later
// PicturePyramid: a picture and its halvings, so that a view can draw it at
// any smaller size by reading about as many pixels as it paints.
//
// Level 0 is the picture in a 32-bit format (RGB32, or premultiplied ARGB32
// when it has an alpha channel); each further level is half the size of the
// one before, rounded up, every pixel the rounded mean of a 2 x 2 block (an
// odd last column or row is averaged with itself). Levels stop once neither
// side exceeds kSmallestSide. A view draws from levelFor(scale) with a
// smooth transform, which then never shrinks by more than half: scaling down
// stays smooth without visiting every picture pixel.
#pragma once

// Qt
#include <QImage>
#include <QSize>

// Standard
#include <vector>

namespace kadrix {

class PicturePyramid {
 public:
  static constexpr int kSmallestSide = 64;

  PicturePyramid() = default;
  // Builds every level from picture (a null picture gives an empty pyramid).
  explicit PicturePyramid(const QImage& picture);

  bool isNull() const { return levels_.empty(); }
  // Empties the pyramid, overwriting the levels no one else holds
  // (wipeImage).
  void wipe();
  // The size of level 0, the picture's own.
  QSize size() const { return levels_.empty() ? QSize() : levels_.front().size(); }
  int levelCount() const { return static_cast<int>(levels_.size()); }
  const QImage& level(int index) const { return levels_.at(static_cast<size_t>(index)); }

  // The smallest level that still has at least one pixel for every target
  // pixel when the picture is drawn at scale (target pixels per picture
  // pixel); level 0 for a scale of 1 or more.
  int levelFor(double scale) const;

  // One halving of a 32-bit image, as the levels are made.
  static QImage halve(const QImage& image);
  // A 24-bit BGR bitmap (as the decoder gives) as RGB32.
  static QImage fromBgr(const QImage& bgr);

 private:
  std::vector<QImage> levels_;
};

}  // namespace kadrix
