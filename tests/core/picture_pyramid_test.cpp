// SPDX-License-Identifier: GPL-3.0-or-later
// The preview's picture pyramid: each level the rounded 2 x 2 mean of the one
// before (odd edges averaged with themselves), the decoder's BGR bitmaps
// taken as they are, and the level a scale draws from.

#include <gtest/gtest.h>

#include <QImage>

#include "display/PicturePyramid.h"

using kadrix::PicturePyramid;

namespace {

// Draws a fixed pattern in RGB32, then converts it, so every format under test starts from the
// same pixels; `& 255` wraps the blue channel once `x * 5` passes 255.
QImage pattern(int w, int h, QImage::Format format) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      image.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (255 - x * 5) & 255));
  }
  return image.convertToFormat(format);
}

// The rounded mean of the pixels of a 2 x 2 block, edges repeated.
QRgb expectedMean(const QImage& image, int x, int y) {
  int sum[3] = {0, 0, 0};
  for (int dy = 0; dy < 2; ++dy) {
    for (int dx = 0; dx < 2; ++dx) {
      // Clamping repeats the last column or row: for width 7, block 3 reads column 6 twice, so an
      // odd edge is averaged with itself.
      const QRgb p =
          image.pixel(std::min(2 * x + dx, image.width() - 1), std::min(2 * y + dy, image.height() - 1));
      sum[0] += qRed(p);
      sum[1] += qGreen(p);
      sum[2] += qBlue(p);
    }
  }
  // Adding 2 before dividing by 4 rounds halves up: a sum of 6 gives 2, a sum of 5 gives 1.
  return qRgb((sum[0] + 2) / 4, (sum[1] + 2) / 4, (sum[2] + 2) / 4);
}

}  // namespace

TEST(PicturePyramid, HalvingIsTheRoundedMeanOfEachBlock) {
  // Even, odd and one-pixel sides, so each edge rule is exercised.
  for (const QSize size : {QSize(8, 6), QSize(7, 5), QSize(1, 9), QSize(2, 1)}) {
    const QImage image = pattern(size.width(), size.height(), QImage::Format_RGB32);
    const QImage half = PicturePyramid::halve(image);
    // Odd sides round up: 7 x 5 halves to 4 x 3, and 1 stays 1.
    ASSERT_EQ(half.size(), QSize((size.width() + 1) / 2, (size.height() + 1) / 2));
    ASSERT_EQ(half.format(), QImage::Format_RGB32);
    for (int y = 0; y < half.height(); ++y) {
      for (int x = 0; x < half.width(); ++x) {
        ASSERT_EQ(half.pixel(x, y), expectedMean(image, x, y))
            << size.width() << "x" << size.height() << " at " << x << "," << y;
      }
    }
  }
  // Extremes do not carry into the next channel.
  QImage white(2, 2, QImage::Format_RGB32);
  white.fill(0xFFFFFFFFu);
  // Four 255s sum to 1020; (1020 + 2) / 4 is 255, so nothing spills into the neighbouring channel.
  EXPECT_EQ(PicturePyramid::halve(white).pixel(0, 0), 0xFFFFFFFFu);
}

TEST(PicturePyramid, LevelsDownToTheSmallestSide) {
  const PicturePyramid pyramid(pattern(300, 130, QImage::Format_RGB32));
  // 300x130, 150x65, 75x33, 38x17.
  ASSERT_EQ(pyramid.levelCount(), 4);
  EXPECT_EQ(pyramid.level(1).size(), QSize(150, 65));
  EXPECT_EQ(pyramid.level(3).size(), QSize(38, 17));
  // Each level is the halving of the one above it, not of level 0.
  EXPECT_EQ(pyramid.level(2).pixel(10, 10), PicturePyramid::halve(pyramid.level(1)).pixel(10, 10));

  struct Case {
    double scale;
    int level;
  };
  // Up to 0.5 the full picture is kept; 0.5 takes level 1; 0.01 takes level 3, the smallest.
  for (const Case c : {Case{4.0, 0}, Case{1.0, 0}, Case{0.51, 0}, Case{0.5, 1}, Case{0.3, 1}, Case{0.25, 2},
                       Case{0.2, 2}, Case{0.01, 3}}) {
    EXPECT_EQ(pyramid.levelFor(c.scale), c.level) << c.scale;
  }
  EXPECT_TRUE(PicturePyramid(QImage()).isNull());
  EXPECT_EQ(PicturePyramid(pattern(40, 30, QImage::Format_RGB32)).levelCount(), 1);
}

TEST(PicturePyramid, TakesDecodedBitmapsAsQtConvertsThem) {
  for (const QImage::Format format :
       {QImage::Format_BGR888, QImage::Format_RGB888, QImage::Format_Grayscale8}) {
    const QImage source = pattern(33, 21, format);
    const PicturePyramid pyramid(source);
    EXPECT_EQ(pyramid.level(0).format(), QImage::Format_RGB32);
    EXPECT_EQ(pyramid.level(0), source.convertToFormat(QImage::Format_RGB32)) << format;
  }
  const PicturePyramid withAlpha(pattern(9, 9, QImage::Format_ARGB32));
  // A source with alpha keeps it, premultiplied, instead of becoming RGB32.
  EXPECT_EQ(withAlpha.level(0).format(), QImage::Format_ARGB32_Premultiplied);
}
