// SPDX-License-Identifier: GPL-3.0-or-later
// Photos upright: the EXIF orientation read from a JPEG's header segments, and
// the pixels turned by it.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/ExifOrientation.h"
#include "platform/JpegImage.h"
#include "support/ExifSegment.h"
#include "support/TestPictures.h"

namespace kadrix {
namespace {

using test::exifSegment;
using test::withSegmentAfterStart;
using Entry = test::ExifEntry;

const std::vector<uint8_t>& plainJpeg() {
  static const std::vector<uint8_t> bytes = test::makeJpeg({});
  return bytes;
}

TEST(ExifOrientationTest, ReadsTheTagOrFallsBackToAsStored) {
  const Entry other{0x010F, 2, 4, 0};  // Make, before the orientation
  const std::vector<uint8_t> xmp = {0xFF, 0xE1, 0, 8, 'h', 't', 't', 'p', ':', '/'};
  std::vector<uint8_t> cut = withSegmentAfterStart(plainJpeg(), exifSegment({{0x0112, 3, 1, 6}}));
  cut.resize(2 + 10 + 8 + 2 + 6);  // ends inside the directory entry
  std::vector<uint8_t> afterScan = plainJpeg();
  const std::vector<uint8_t> late = exifSegment({{0x0112, 3, 1, 6}});
  afterScan.insert(afterScan.end() - 2, late.begin(), late.end());
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int expected;
  };
  const Case cases[] = {
      {"no EXIF", plainJpeg(), 1},
      {"little-endian 6", withSegmentAfterStart(plainJpeg(), exifSegment({other, {0x0112, 3, 1, 6}})), 6},
      {"big-endian 8", withSegmentAfterStart(plainJpeg(), exifSegment({other, {0x0112, 3, 1, 8}}, true)), 8},
      {"big-endian 3", withSegmentAfterStart(plainJpeg(), exifSegment({{0x0112, 3, 1, 3}}, true)), 3},
      {"other APP1 first",
       withSegmentAfterStart(withSegmentAfterStart(plainJpeg(), exifSegment({{0x0112, 3, 1, 5}})), xmp), 5},
      {"no orientation tag", withSegmentAfterStart(plainJpeg(), exifSegment({other})), 1},
      {"value 0", withSegmentAfterStart(plainJpeg(), exifSegment({{0x0112, 3, 1, 0}})), 1},
      {"value 9", withSegmentAfterStart(plainJpeg(), exifSegment({{0x0112, 3, 1, 9}})), 1},
      {"not a SHORT", withSegmentAfterStart(plainJpeg(), exifSegment({{0x0112, 4, 1, 6}})), 1},
      {"file ends inside the directory", cut, 1},
      {"EXIF after the scan", afterScan, 1},
      {"not a JPEG", std::vector<uint8_t>{'I', 'I', 42, 0}, 1},
      {"empty", {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(exifOrientation(c.bytes), c.expected);
  }
}

// A 3 x 2 picture whose pixels are numbered 0..5 row by row (in the blue
// channel), turned by each orientation: the upright picture's rows, as the
// numbers of the stored pixels now there.
TEST(ExifOrientationTest, EachOrientationGivesItsUprightSizeAndPixelPlaces) {
  struct Case {
    int orientation;
    int width, height;
    std::vector<std::vector<int>> rows;
  };
  const Case cases[] = {
      {1, 3, 2, {{0, 1, 2}, {3, 4, 5}}},   {2, 3, 2, {{2, 1, 0}, {5, 4, 3}}},
      {3, 3, 2, {{5, 4, 3}, {2, 1, 0}}},   {4, 3, 2, {{3, 4, 5}, {0, 1, 2}}},
      {5, 2, 3, {{0, 3}, {1, 4}, {2, 5}}}, {6, 2, 3, {{3, 0}, {4, 1}, {5, 2}}},
      {7, 2, 3, {{5, 2}, {4, 1}, {3, 0}}}, {8, 2, 3, {{2, 5}, {1, 4}, {0, 3}}},
      {0, 3, 2, {{0, 1, 2}, {3, 4, 5}}},   {9, 3, 2, {{0, 1, 2}, {3, 4, 5}}},
  };
  for (const QImage::Format format : {QImage::Format_BGR888, QImage::Format_Indexed8}) {
    QImage stored(3, 2, format);
    if (format == QImage::Format_Indexed8) {
      QVector<QRgb> gray;
      for (int i = 0; i < 256; ++i) gray << qRgb(i, i, i);
      stored.setColorTable(gray);
    }
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x)
        stored.setPixel(x, y, format == QImage::Format_Indexed8 ? 3 * y + x : qRgb(0, 0, 3 * y + x));
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << ", format " << format);
      const QImage upright = orientUpright(stored, c.orientation);
      EXPECT_EQ(upright.format(), format);
      EXPECT_EQ(upright.size(), QSize(c.width, c.height));
      EXPECT_EQ(uprightSize(3, 2, c.orientation), QSize(c.width, c.height));
      for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x)
          EXPECT_EQ(qBlue(upright.pixel(x, y)), c.rows[y][x]) << x << "," << y;
      }
    }
  }
}

// A photo turned a quarter by its camera: the JPEG object reads the tag,
// keeps the bytes exactly, and decodes upright; the corner marked red in the
// stored picture (top left) ends where the orientation puts it.
TEST(ExifOrientationTest, JpegObjectDecodesUprightAndKeepsItsBytes) {
  test::JpegSpec recipe;
  recipe.width = 32;
  recipe.height = 16;
  recipe.pixel = [](int x, int y) { return x < 8 && y < 8 ? test::Rgb{255, 0, 0} : test::Rgb{0, 0, 255}; };
  const std::vector<uint8_t> stored = test::makeJpeg(recipe);
  struct Case {
    int orientation;
    QSize size;
    QPoint red;  // a pixel inside the red corner once upright
  };
  const Case cases[] = {
      {1, {32, 16}, {2, 2}}, {3, {32, 16}, {29, 13}}, {6, {16, 32}, {13, 2}}, {8, {16, 32}, {2, 29}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    const std::vector<uint8_t> bytes =
        withSegmentAfterStart(stored, exifSegment({{0x0112, 3, 1, uint16_t(c.orientation)}}));
    JpegImage jpeg;
    jpeg.loadFromBytes(bytes);
    EXPECT_EQ(jpeg.orientation(), c.orientation);
    EXPECT_EQ(QSize(jpeg.width(), jpeg.height()), QSize(32, 16));  // the stored size
    EXPECT_EQ(std::vector<uint8_t>(jpeg.bytes().begin(), jpeg.bytes().end()), bytes);
    EXPECT_EQ(jpeg.decode().size(), QSize(32, 16));
    const QImage upright = jpeg.decodeUpright();
    ASSERT_EQ(upright.size(), c.size);
    const QRgb red = upright.pixel(c.red);
    EXPECT_GT(qRed(red), 200);
    EXPECT_LT(qBlue(red), 60);
    const QRgb opposite = upright.pixel(c.size.width() - 1 - c.red.x(), c.size.height() - 1 - c.red.y());
    EXPECT_LT(qRed(opposite), 60);
  }
}

// decodeUpright puts each row straight into its upright place: for every
// orientation, colour and gray, the same bitmap as turning the decoded one,
// also across several bands of rows and for sizes neither square nor even.
TEST(ExifOrientationTest, DecodeUprightEqualsTheDecodedBitmapTurned) {
  for (const test::JpegColour colour : {test::JpegColour::Colour, test::JpegColour::Gray}) {
    test::JpegSpec recipe;
    recipe.width = 37;
    recipe.height = 21;
    recipe.colour = colour;
    recipe.pixel = [](int x, int y) {
      return test::Rgb{uint8_t(x * 6 + y), uint8_t(y * 11), uint8_t(x * y)};
    };
    const std::vector<uint8_t> stored = test::makeJpeg(recipe);
    for (int orientation = 1; orientation <= 8; ++orientation) {
      SCOPED_TRACE(testing::Message() << "orientation " << orientation << " colour " << int(colour));
      JpegImage jpeg;
      jpeg.loadFromBytes(withSegmentAfterStart(stored, exifSegment({{0x0112, 3, 1, uint16_t(orientation)}})));
      const QImage turned = orientUpright(jpeg.decode(), orientation);
      const QImage upright = jpeg.decodeUpright();
      EXPECT_EQ(upright.format(), turned.format());
      EXPECT_EQ(upright.size(), turned.size());
      EXPECT_TRUE(upright == turned);
    }
  }
}

}  // namespace
}  // namespace kadrix
