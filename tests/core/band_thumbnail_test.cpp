// SPDX-License-Identifier: GPL-3.0-or-later
// Thumbnails made a band of rows at a time: pixel for pixel the thumbnails of
// the whole-bitmap path (the full-size decode turned upright, then
// FormatujMiniaturki), for every orientation, colour kind and size that
// takes a different way through the boxes; and the strip's thumbnails
// (makeThumbnail, which takes the band path) the same as well.
#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

#include "display/BandThumbnail.h"
#include "display/ThumbnailResult.h"
#include "display/Thumbnails.h"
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

}  // namespace
}  // namespace kadrix
