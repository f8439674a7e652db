// SPDX-License-Identifier: GPL-3.0-or-later
// Thumbnails made a band of rows at a time: pixel for pixel the thumbnails of
// the whole-bitmap path (the full-size decode turned upright, then
// FormatujMiniaturki), for every orientation, colour kind and size that
// takes a different way through the boxes; and the strip's thumbnails
// (makeThumbnail, which takes the band path) the same as well. The grid's
// thumbnails, made at the decoder's scale: the reduction chosen, and pixels
// close to the exact ones under every orientation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <vector>

#include "display/BandThumbnail.h"
#include "display/ThumbnailResult.h"
#include "display/Thumbnails.h"
#include "platform/ExifOrientation.h"
#include "platform/JpegImage.h"
#include "support/ExifSegment.h"
#include "support/TestPictures.h"

namespace kadrix {
namespace {

// The thumbnail as the whole-bitmap path makes it.
ThumbnailFit wholeBitmapThumbnail(const std::vector<uint8_t>& bytes, QImage& thumb) {
  JpegImage jpeg;
  jpeg.loadFromBytes(bytes);
  return FormatujMiniaturki(jpeg.decodeUpright(), thumb);
}

// Detail everywhere, so that every box has an average of its own.
test::Rgb busy(int x, int y) {
  return test::Rgb{uint8_t(x * 7 + y * 3), uint8_t((x ^ y) * 5), uint8_t(x * y + (x >> 3) * 40)};
}

void expectSameThumbnail(const std::vector<uint8_t>& bytes) {
  QImage whole;
  const ThumbnailFit expected = wholeBitmapThumbnail(bytes, whole);
  QImage banded;
  const ThumbnailFit fit = fitJpegInBands(bytes, banded);
  EXPECT_EQ(fit.ThumbWidth, expected.ThumbWidth);
  EXPECT_EQ(fit.ThumbHeight, expected.ThumbHeight);
  EXPECT_EQ(fit.ThumbOffsetX, expected.ThumbOffsetX);
  EXPECT_EQ(fit.ThumbOffsetY, expected.ThumbOffsetY);
  EXPECT_EQ(fit.resampled, expected.resampled);
  EXPECT_EQ(banded.format(), QImage::Format_BGR888);
  EXPECT_EQ(banded.size(), whole.size());
  EXPECT_TRUE(banded == whole);
  // The strip's way from the stored bytes to a cell.
  const ThumbnailResult strip = makeThumbnail(7, bytes, bandDecode());
  ASSERT_TRUE(strip.ok());
  EXPECT_EQ(strip.n, 7);
  const ThumbnailFit& stripFit = strip.thumbnail.fit;
  EXPECT_EQ(std::tie(stripFit.ThumbWidth, stripFit.ThumbHeight, stripFit.ThumbOffsetX, stripFit.ThumbOffsetY,
                     stripFit.resampled),
            std::tie(expected.ThumbWidth, expected.ThumbHeight, expected.ThumbOffsetX, expected.ThumbOffsetY,
                     expected.resampled));
  EXPECT_TRUE(strip.thumbnail.ThumbBitmap == whole);
}

TEST(BandThumbnailTest, EqualsTheWholeBitmapPathForEverySizeAndOrientation) {
  struct Size {
    int w, h;
    const char* why;
  };
  const Size sizes[] = {
      {400, 300, "steps of 2.5: box ends halfway, rounded to even"},
      {161, 120, "just over a cell: boxes of one and two pixels"},
      {333, 257, "rows not a multiple of the band"},
      {1000, 100, "wide"},
      {150, 300, "tall"},
      {2000, 1, "one row: the thumbnail's height raised to 1"},
      {1, 700, "one column"},
      {20, 40000, "boxes of 333 rows: 32-bit column sums"},
      {160, 120, "exactly a cell: copied"},
      {100, 80, "smaller than a cell: copied"},
      {120, 160, "fits only upright when not turned"},
      {1, 1, "one pixel"},
  };
  for (const Size& size : sizes) {
    for (const test::JpegColour colour : {test::JpegColour::Colour, test::JpegColour::Gray}) {
      test::JpegSpec recipe;
      recipe.width = size.w;
      recipe.height = size.h;
      recipe.colour = colour;
      recipe.pixel = busy;
      const std::vector<uint8_t> stored = test::makeJpeg(recipe);
      for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(testing::Message() << size.w << "x" << size.h << " (" << size.why << "), "
                                        << (colour == test::JpegColour::Gray ? "gray" : "colour")
                                        << ", orientation " << orientation);
        expectSameThumbnail(test::withExifOrientation(stored, orientation));
      }
    }
  }
}

// The other ways a picture is stored: progressive scans, CMYK and YCCK inks,
// a body cut short (filled with gray by the decoder), an orientation out of
// range (treated as stored).
TEST(BandThumbnailTest, EqualsTheWholeBitmapPathForOtherKindsOfJpeg) {
  test::JpegSpec recipe;
  recipe.width = 421;
  recipe.height = 283;
  recipe.pixel = busy;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  for (int orientation : {1, 6, 7}) {
    test::JpegSpec progressive = recipe;
    progressive.progressive = true;
    cases.push_back({"progressive", test::withExifOrientation(test::makeJpeg(progressive), orientation)});
    test::JpegSpec cmyk = recipe;
    cmyk.colour = test::JpegColour::Cmyk;
    cases.push_back({"CMYK", test::withExifOrientation(test::makeJpeg(cmyk), orientation)});
  }
  test::JpegSpec ycck = recipe;
  ycck.colour = test::JpegColour::Ycck;
  cases.push_back({"YCCK", test::makeJpeg(ycck)});
  std::vector<uint8_t> cut = test::withExifOrientation(test::makeJpeg(recipe), 8);
  cut.resize(cut.size() / 2);
  cases.push_back({"cut short", cut});
  cases.push_back({"orientation 9", test::withExifOrientation(test::makeJpeg(recipe), 9)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expectSameThumbnail(c.bytes);
  }
}

TEST(BandThumbnailTest, RaisesTheDecodersErrorAndKeepsTheThumbnailUntouched) {
  const std::vector<uint8_t> notJpeg = {'B', 'M', 0, 0, 0, 0};
  JpegImage reference;
  int expectedCode = 0;
  try {
    reference.loadFromBytes(notJpeg);
  } catch (const EJpegError& e) {
    expectedCode = e.code();
  }
  ASSERT_NE(expectedCode, 0);
  QImage thumb(3, 3, QImage::Format_BGR888);
  thumb.fill(Qt::red);
  try {
    fitJpegInBands(notJpeg, thumb);
    ADD_FAILURE() << "no error raised";
  } catch (const EJpegError& e) {
    EXPECT_EQ(e.code(), expectedCode);
  }
  EXPECT_EQ(thumb.size(), QSize(3, 3));
  EXPECT_EQ(thumb.pixelColor(1, 1), QColor(Qt::red));
}

// The grid's cell of width at ratio.
ThumbnailBox gridBox(int width, double ratio = 1.0) {
  return ThumbnailBox{width, width * 3 / 4, ratio, ThumbnailKind::Scaled};
}

TEST(ScaledThumbnailTest, TakesTheLargestReductionThatStillCoversTheBitmap) {
  struct Case {
    int w, h;
    ThumbnailBox box;
    int denom;
    const char* why;
  };
  const Case cases[] = {
      {6000, 4000, gridBox(160), 8, "24 MP in the strip's size: 750 x 500 covers 160 x 106"},
      {6000, 4000, gridBox(512), 8, "750 x 500 covers 512 x 341"},
      {6000, 4000, gridBox(512, 2.0), 4, "at ratio 2 the bitmap is 1024 x 682: a quarter, 1500 x 1000"},
      {1279, 959, gridBox(160), 8, "an eighth rounded up as the decoder does: 160 x 120"},
      {1272, 952, gridBox(160), 4, "an eighth, 159 x 119, would not cover 160 x 119"},
      {640, 480, gridBox(160, 1.5), 2, "at ratio 1.5 the bitmap is 240 x 180: half, 320 x 240"},
      {400, 300, gridBox(160, 2.0), 1, "at ratio 2 half of it, 200 x 150, is below 320 x 240"},
      {161, 120, gridBox(160), 1, "just over the cell"},
      {100, 80, gridBox(160), 1, "smaller than the cell: not shrunk"},
      {6000, 1000, gridBox(160), 8, "a panorama: 750 x 125 covers 160 x 26"},
      {1000, 6000, gridBox(96), 8, "tall, in the smallest cell: 125 x 750 covers 12 x 72"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " (" << c.why << ")");
    EXPECT_EQ(thumbnailScaleDenom(c.w, c.h, c.box), c.denom);
  }
}

// Smooth like a photograph, with a different slope in each channel, so a
// picture turned the wrong way is far from the right one.
test::Rgb photo(int x, int y) {
  const double wave = std::sin(x / 37.0) * std::cos(y / 23.0) * 40;
  return test::Rgb{static_cast<uint8_t>(std::clamp(40 + x / 8 + wave, 0.0, 255.0)),
                   static_cast<uint8_t>(std::clamp(60 + y / 6 - wave, 0.0, 255.0)),
                   static_cast<uint8_t>(std::clamp(128 + wave, 0.0, 255.0))};
}

// The mean and the largest difference of one channel between two
// thumbnails of the same size.
struct Difference {
  double mean = 0;
  int largest = 0;
};
Difference difference(const QImage& a, const QImage& b) {
  Difference d;
  int64_t sum = 0;
  for (int y = 0; y < a.height(); ++y) {
    const uint8_t* p = a.constScanLine(y);
    const uint8_t* q = b.constScanLine(y);
    for (int i = 0; i < a.width() * 3; ++i) {
      const int delta = std::abs(int{p[i]} - int{q[i]});
      sum += delta;
      d.largest = std::max(d.largest, delta);
    }
  }
  d.mean = static_cast<double>(sum) / (static_cast<double>(a.width()) * a.height() * 3);
  return d;
}

// The grid's thumbnail of bytes against the exact one: the same fit and
// size, pixels within a tolerance, or the very same pixels where no
// reduction is taken. Lossy: a decoded pixel stands for a block of the
// picture, whose edges fall elsewhere than the exact boxes' (on this smooth
// picture about 2.6 levels on average at most, 15 at one pixel, where a
// picture turned the wrong way is tens of levels off). A sharp edge inside
// a box (the gray after a cut) differs more at its pixels.
void expectCloseToExact(const std::vector<uint8_t>& bytes, const ThumbnailBox& box, int largest = 24) {
  QImage exact;
  const ThumbnailFit expected = fitJpegInBands(bytes, exact, box);
  JpegImage jpeg;
  jpeg.loadFromBytes(bytes);
  QImage scaled;
  const ThumbnailFit fit = fitJpegScaled(jpeg, scaled, box);
  EXPECT_EQ(std::tie(fit.ThumbWidth, fit.ThumbHeight, fit.ThumbOffsetX, fit.ThumbOffsetY, fit.resampled,
                     fit.BitmapWidth, fit.BitmapHeight),
            std::tie(expected.ThumbWidth, expected.ThumbHeight, expected.ThumbOffsetX, expected.ThumbOffsetY,
                     expected.resampled, expected.BitmapWidth, expected.BitmapHeight));
  ASSERT_EQ(scaled.size(), exact.size());
  EXPECT_EQ(scaled.format(), QImage::Format_BGR888);
  EXPECT_EQ(scaled.devicePixelRatio(), box.ratio);
  const QSize upright = uprightSize(jpeg.width(), jpeg.height(), jpeg.orientation());
  if (thumbnailScaleDenom(upright.width(), upright.height(), box) == 1) {
    EXPECT_TRUE(scaled == exact);
    return;
  }
  const Difference d = difference(scaled, exact);
  EXPECT_LE(d.mean, 3.0);
  EXPECT_LE(d.largest, largest);
  // What the view is handed: makeThumbnail takes this way for the grid's box.
  const ThumbnailResult grid = makeThumbnail(3, bytes, bandDecode(), box);
  ASSERT_TRUE(grid.ok());
  EXPECT_TRUE(grid.thumbnail.ThumbBitmap == scaled);
}

TEST(ScaledThumbnailTest, IsCloseToTheExactOneUnderEveryOrientation) {
  struct Size {
    int w, h;
    ThumbnailBox box;
    const char* why;
  };
  const Size sizes[] = {
      {1600, 1200, gridBox(160), "an eighth"},
      {1000, 700, gridBox(160), "a quarter"},
      {500, 260, gridBox(160), "half"},
      {1700, 1100, gridBox(256, 2.0), "a quarter, at ratio 2"},
      {200, 150, gridBox(160), "no reduction: the exact pixels"},
  };
  for (const Size& size : sizes) {
    for (const test::JpegColour colour : {test::JpegColour::Colour, test::JpegColour::Gray}) {
      test::JpegSpec recipe;
      recipe.width = size.w;
      recipe.height = size.h;
      recipe.colour = colour;
      recipe.pixel = photo;
      const std::vector<uint8_t> stored = test::makeJpeg(recipe);
      for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(testing::Message() << size.w << "x" << size.h << " (" << size.why << "), "
                                        << (colour == test::JpegColour::Gray ? "gray" : "colour")
                                        << ", orientation " << orientation);
        expectCloseToExact(test::withExifOrientation(stored, orientation), size.box);
      }
    }
  }
}

TEST(ScaledThumbnailTest, IsCloseToTheExactOneForOtherKindsOfJpeg) {
  test::JpegSpec recipe;
  recipe.width = 1300;
  recipe.height = 900;
  recipe.pixel = photo;
  test::JpegSpec progressive = recipe;
  progressive.progressive = true;
  test::JpegSpec cmyk = recipe;
  cmyk.colour = test::JpegColour::Cmyk;
  std::vector<uint8_t> cut = test::makeJpeg(recipe);
  cut.resize(cut.size() / 2);
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    int largest;
  } cases[] = {
      {"progressive", test::withExifOrientation(test::makeJpeg(progressive), 6), 24},
      {"CMYK", test::makeJpeg(cmyk), 24},
      {"cut short: the rest filled with gray", cut, 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expectCloseToExact(c.bytes, gridBox(160), c.largest);
  }
}

// A header claiming more pixels than any picture is let have: it reads, but
// the decode refuses it, at any scale, with the same words.
TEST(ScaledThumbnailTest, RaisesTheDecodersErrorAsTheExactWayDoes) {
  test::JpegSpec recipe;
  recipe.width = 64;
  recipe.height = 48;
  std::vector<uint8_t> bytes = test::makeJpeg(recipe);
  size_t sof = 2;
  while (sof + 9 < bytes.size() && !(bytes[sof] == 0xFF && bytes[sof + 1] == 0xC0)) ++sof;
  ASSERT_LT(sof + 9, bytes.size());
  for (const size_t at : {sof + 5, sof + 7}) {  // height, then width: 30000 each
    bytes[at] = 30000 >> 8;
    bytes[at + 1] = 30000 & 0xFF;
  }
  JpegImage jpeg;
  jpeg.loadFromBytes(bytes);
  ASSERT_EQ(jpeg.width(), 30000);
  QImage exact;
  int expectedCode = 0;
  try {
    fitJpegInBands(bytes, exact, gridBox(160));
  } catch (const EJpegError& e) {
    expectedCode = e.code();
  }
  ASSERT_NE(expectedCode, 0);
  QImage thumb(3, 3, QImage::Format_BGR888);
  thumb.fill(Qt::red);
  try {
    fitJpegScaled(jpeg, thumb, gridBox(160));
    ADD_FAILURE() << "no error raised";
  } catch (const EJpegError& e) {
    EXPECT_EQ(e.code(), expectedCode);
  }
  EXPECT_EQ(thumb.pixelColor(1, 1), QColor(Qt::red));
  const ThumbnailResult grid = makeThumbnail(3, bytes, bandDecode(), gridBox(160));
  ASSERT_FALSE(grid.ok());
  try {
    std::rethrow_exception(grid.error);
  } catch (const EJpegError& e) {
    EXPECT_EQ(e.code(), expectedCode);
  }
}

}  // namespace
}  // namespace kadrix
