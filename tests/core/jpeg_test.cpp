// SPDX-License-Identifier: GPL-3.0-or-later
// The JPEG picture object: header, decoding into 24-bit BGR or 8-bit gray,
// CMYK pictures, encoding settings and libjpeg's error codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "platform/JpegImage.h"
#include "platform/MemoryStream.h"
#include "support/TestBytes.h"
#include "support/TestPictures.h"

namespace kadrix {
namespace {

using test::Rgb;

// Blue, green, red of a 24-bit pixel.
Rgb bgrAt(const QImage& image, int x, int y) {
  // The bytes run blue, green, red, so p[2] is red and the result is in the recipes' red, green,
  // blue order. For example, x = 2 starts 6 bytes into the row. This only holds for a
  // 3-byte-per-pixel format such as Format_BGR888.
  const uint8_t* p = image.constScanLine(y) + 3 * x;
  return {p[2], p[1], p[0]};
}

TEST(JpegImageTest, HeaderAndProgressiveFlagFollowTheLoadedFile) {
  struct Case {
    const char* what;
    test::JpegColour colour;
    bool progressive;
    bool gray;
  };
  const Case cases[] = {
      {"baseline colour", test::JpegColour::Colour, false, false},
      {"progressive colour", test::JpegColour::Colour, true, false},
      {"baseline gray", test::JpegColour::Gray, false, true},
      {"progressive gray", test::JpegColour::Gray, true, true},
  };
  // One object is reused for all four loads, so each load must replace the previous header. In
  // particular, the progressive flag has to clear again when the baseline gray file follows the
  // progressive colour one.
  JpegImage jpeg;
  EXPECT_FALSE(jpeg.progressive());  // starts clear
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::JpegSpec recipe;
    recipe.width = 33;
    recipe.height = 17;
    recipe.colour = c.colour;
    recipe.progressive = c.progressive;
    const std::vector<uint8_t> bytes = test::makeJpeg(recipe);
    MemoryStream stream(bytes);
    stream.seek(0);
    jpeg.loadFromStream(stream);
    EXPECT_EQ(std::vector<uint8_t>(jpeg.bytes().begin(), jpeg.bytes().end()), bytes);
    EXPECT_EQ(jpeg.width(), 33);
    EXPECT_EQ(jpeg.height(), 17);
    EXPECT_EQ(jpeg.grayscale(), c.gray);
    // The expected scan count is taken from the generated bytes themselves rather than fixed, so
    // the check holds for baseline and progressive files alike.
    EXPECT_EQ(jpeg.scanCount(), test::jpegScanCount(bytes));
    EXPECT_EQ(jpeg.progressive(), c.progressive);
  }
}

TEST(JpegImageTest, DecodesColourToBgrAndGrayToAGrayPalette) {
  test::JpegSpec recipe;
  recipe.width = 24;
  recipe.height = 16;
  // The picture is split into a red half and a blue half at column 12. The probes at columns 2 and
  // 21 sit away from that edge, where compression blurs the colours, so a tolerance of 8 is
  // enough.
  recipe.pixel = [](int x, int) { return x < 12 ? Rgb{250, 20, 20} : Rgb{20, 20, 250}; };
  JpegImage jpeg;
  jpeg.loadFromBytes(test::makeJpeg(recipe));
  const QImage colour = jpeg.decode();
  ASSERT_EQ(colour.format(), QImage::Format_BGR888);
  ASSERT_EQ(colour.size(), QSize(24, 16));
  const Rgb left = bgrAt(colour, 2, 8), right = bgrAt(colour, 21, 8);
  EXPECT_NEAR(left.r, 250, 8);
  EXPECT_NEAR(left.b, 20, 8);
  EXPECT_NEAR(right.r, 20, 8);
  EXPECT_NEAR(right.b, 250, 8);

  recipe.colour = test::JpegColour::Gray;
  // The expected levels of 30 and 220 show that a gray recipe takes its level from the first
  // channel. Rows 2 and 13 lie well clear of the change at row 8.
  recipe.pixel = [](int, int y) { return Rgb{uint8_t(y < 8 ? 30 : 220), 0, 0}; };
  jpeg.loadFromBytes(test::makeJpeg(recipe));
  const QImage gray = jpeg.decode();
  ASSERT_EQ(gray.format(), QImage::Format_Indexed8);
  ASSERT_EQ(gray.colorCount(), 256);
  // Palette entry i is the gray i, so the 8-bit samples read straight from the scan lines are the
  // gray levels themselves.
  EXPECT_EQ(gray.color(200), qRgb(200, 200, 200));
  EXPECT_NEAR(gray.constScanLine(2)[5], 30, 4);
  EXPECT_NEAR(gray.constScanLine(13)[5], 220, 4);
}

TEST(JpegImageTest, CmykAndYcckDecodeToTheirColours) {
  for (const auto colour : {test::JpegColour::Cmyk, test::JpegColour::Ycck}) {
    test::JpegSpec recipe;
    recipe.width = recipe.height = 16;
    recipe.colour = colour;
    // The picture has four 8 x 8 quadrants of different colours. Each probe below sits inside one
    // quadrant, three or four pixels from its edges.
    recipe.pixel = [](int x, int y) {
      if (y < 8) return x < 8 ? Rgb{230, 30, 30} : Rgb{30, 200, 40};
      return x < 8 ? Rgb{40, 40, 220} : Rgb{255, 255, 255};
    };
    JpegImage jpeg;
    jpeg.loadFromBytes(test::makeJpeg(recipe));
    const QImage image = jpeg.decode();
    ASSERT_EQ(image.format(), QImage::Format_BGR888);
    const struct {
      int x, y;
      Rgb want;
    } probes[] = {
        {3, 3, {230, 30, 30}}, {12, 3, {30, 200, 40}}, {3, 12, {40, 40, 220}}, {12, 12, {255, 255, 255}}};
    for (const auto& p : probes) {
      const Rgb got = bgrAt(image, p.x, p.y);
      EXPECT_NEAR(got.r, p.want.r, 12) << p.x << "," << p.y;
      EXPECT_NEAR(got.g, p.want.g, 12) << p.x << "," << p.y;
      EXPECT_NEAR(got.b, p.want.b, 12) << p.x << "," << p.y;
    }
  }
}

// The band decode hands over the decoded bitmap's rows: consecutive bands of
// JpegBandRows rows (the last one shorter), for colour, gray and CMYK; the
// row decode the same rows one by one; a band taker's error stops the decode
// and is what the caller gets.
TEST(JpegImageTest, BandsAndRowsAreTheDecodedBitmapsRows) {
  for (const auto colour : {test::JpegColour::Colour, test::JpegColour::Gray, test::JpegColour::Cmyk}) {
    SCOPED_TRACE(int(colour));
    test::JpegSpec recipe;
    recipe.width = 37;
    // Two full bands plus 5 rows, so the last band must come out shorter. For example, with
    // JpegBandRows at 64 the height is 133, and the bands are 64, 64 and 5.
    recipe.height = 2 * JpegBandRows + 5;
    recipe.colour = colour;
    recipe.pixel = [](int x, int y) { return Rgb{uint8_t(x * 6 + y), uint8_t(y * 11), uint8_t(x * y)}; };
    JpegImage jpeg;
    jpeg.loadFromBytes(test::makeJpeg(recipe));
    const QImage decoded = jpeg.decode();
    // This is the tightly packed row length. A QImage scan line is padded to four bytes, so 37
    // colour pixels take 111 bytes in a 112-byte line, and 37 gray pixels take 37 bytes in a
    // 40-byte line. That is why the copies below go row by row and not as one block.
    const size_t stride = static_cast<size_t>(decoded.width()) * (decoded.depth() / 8);
    QImage banded(decoded.size(), decoded.format());
    std::vector<int> bandRows;
    int next = 0;
    const QSize size = DecodeJpegBands(
        jpeg.bytes(),
        [&](int w, int h, bool gray) {
          EXPECT_EQ(QSize(w, h), decoded.size());
          EXPECT_EQ(gray, decoded.format() == QImage::Format_Indexed8);
        },
        [&](int top, int rows, const uint8_t* samples) {
          // Each band must start where the previous one ended, so any gap, overlap or reordering
          // of bands fails here.
          EXPECT_EQ(top, next);
          next += rows;
          bandRows.push_back(rows);
          for (int i = 0; i < rows; ++i) std::copy_n(samples + stride * i, stride, banded.scanLine(top + i));
        });
    EXPECT_EQ(size, decoded.size());
    EXPECT_EQ(bandRows, (std::vector<int>{JpegBandRows, JpegBandRows, 5}));
    // The banded bitmap has no palette of its own. QImage equality also compares the colour table,
    // so the gray case needs the decoded one copied in.
    banded.setColorTable(decoded.colorTable());
    EXPECT_TRUE(banded == decoded);

    QImage byRows(decoded.size(), decoded.format());
    jpeg.decodeRows([](int, int, bool) {},
                    [&](int y, const uint8_t* samples) { std::copy_n(samples, stride, byRows.scanLine(y)); });
    byRows.setColorTable(decoded.colorTable());
    EXPECT_TRUE(byRows == decoded);

    int bands = 0;
    EXPECT_THROW(jpeg.decodeBands([](int, int, bool) {},
                                  [&](int, int, const uint8_t*) {
                                    // The exception is thrown from the second band. The count of
                                    // exactly 2 shows that no third band was handed over, and
                                    // EXPECT_THROW shows the exception reaches the caller as a
                                    // runtime_error.
                                    if (++bands == 2) throw std::runtime_error("stop");
                                  }),
                 std::runtime_error);
    EXPECT_EQ(bands, 2);
  }
}

TEST(JpegImageTest, FailuresCarryLibjpegsMessageCode) {
  test::JpegSpec recipe;
  const std::vector<uint8_t> good = test::makeJpeg(recipe);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int code;
  };
  const Case cases[] = {
      {"empty", {}, JERR_INPUT_EMPTY},
      {"not a JPEG", test::textBytes(100), JERR_NO_SOI},
      {"cut inside the header", std::vector<uint8_t>(good.begin(), good.begin() + 30), JERR_NO_IMAGE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JpegImage jpeg;
    try {
      jpeg.loadFromBytes(c.bytes);
      FAIL() << "loaded";
    } catch (const EJpegError& e) {
      EXPECT_EQ(e.code(), c.code);
      // The message carries only the numeric code, in the form "JPEG error #" followed by the
      // number.
      EXPECT_EQ(std::string(e.what()), "JPEG error #" + std::to_string(c.code));
    }
    // The bytes are kept as given, and decoding them fails the same way.
    EXPECT_EQ(jpeg.size(), static_cast<int64_t>(c.bytes.size()));
    EXPECT_THROW(jpeg.decode(), EJpegError);
  }
}

TEST(JpegImageTest, EncodesColourAtQualityNinetyBaselineOrProgressive) {
  QImage gray(20, 10, QImage::Format_Grayscale8);
  gray.fill(120);
  JpegImage jpeg;
  jpeg.encode(gray);
  std::vector<uint8_t> bytes(jpeg.bytes().begin(), jpeg.bytes().end());
  // 0xC0 marks a baseline frame and 0xC2 a progressive one. Three components show that a gray
  // bitmap is still encoded as colour.
  EXPECT_EQ(test::jpegFrameMarker(bytes), 0xC0);
  EXPECT_EQ(test::jpegComponents(bytes), 3);
  EXPECT_EQ(jpeg.width(), 20);
  EXPECT_EQ(jpeg.height(), 10);
  EXPECT_FALSE(jpeg.progressive());

  jpeg.setProgressive(true);
  jpeg.encode(gray);
  bytes.assign(jpeg.bytes().begin(), jpeg.bytes().end());
  EXPECT_EQ(test::jpegFrameMarker(bytes), 0xC2);
  EXPECT_TRUE(jpeg.progressive());

  // Quality 90 with baseline tables: libjpeg scales its luminance table's
  // first entry, 16, to 16 * 20 / 100 = 3.
  const uint8_t dqtMarker[] = {0xFF, 0xDB};
  // After the two marker bytes come a two-byte length, then the byte holding precision and table
  // number, then the table's 64 entries. So dqt[4] is the precision-and-table byte and dqt[5] is
  // the first entry. The search stops at the first quantisation segment.
  const auto dqt = std::search(bytes.begin(), bytes.end(), std::begin(dqtMarker), std::end(dqtMarker));
  ASSERT_NE(dqt, bytes.end());
  EXPECT_EQ(dqt[4], 0x00);  // 8-bit table 0
  EXPECT_EQ(dqt[5], 3);

  // Encoding then decoding gives the picture back closely.
  const QImage back = [&] {
    JpegImage again;
    again.loadFromBytes(bytes);
    return again.decode();
  }();
  // The flat level of 120 comes back in the green channel within 3 levels, though the input was
  // gray and the output is colour.
  EXPECT_NEAR(bgrAt(back, 10, 5).g, 120, 3);
}

// A bitmap of any format is converted to BGR a band of rows at a time while it
// is encoded: the bytes are those of the bitmap converted whole first. The
// pictures are taller than a band and of odd widths.
TEST(JpegImageTest, EncodingConvertsByBandsAsWhole) {
  // The picture is 37 wide, an odd width, and 150 tall, taller than a band. The gradients vary in
  // both directions, and (x * y) & 255 wraps, so a row converted in the wrong band or place would
  // change the bytes.
  QImage colour(37, 150, QImage::Format_RGB32);
  for (int y = 0; y < colour.height(); ++y)
    for (int x = 0; x < colour.width(); ++x) colour.setPixel(x, y, qRgb(x * 7, y, (x * y) & 255));
  QImage alpha = colour.convertToFormat(QImage::Format_ARGB32);
  // One half-transparent pixel makes the alpha bitmap differ from the opaque one, so this format's
  // own conversion path is exercised.
  alpha.setPixel(3, 100, qRgba(200, 10, 10, 128));
  QImage palette = colour.convertToFormat(QImage::Format_Indexed8);
  QImage mono = colour.convertToFormat(QImage::Format_Mono);
  QImage gray = colour.convertToFormat(QImage::Format_Grayscale8);
  const QImage cases[] = {colour,
                          alpha,
                          palette,
                          mono,
                          gray,
                          colour.convertToFormat(QImage::Format_RGB888),
                          colour.convertToFormat(QImage::Format_BGR888)};
  for (const QImage& bitmap : cases) {
    SCOPED_TRACE(testing::Message() << "format " << int(bitmap.format()));
    for (const bool progressive : {false, true}) {
      JpegImage banded, whole;
      banded.setProgressive(progressive);
      whole.setProgressive(progressive);
      banded.encode(bitmap);
      whole.encode(bitmap.convertToFormat(QImage::Format_BGR888));
      // The comparison is byte for byte, for both baseline and progressive settings, and not
      // merely within a pixel tolerance.
      EXPECT_TRUE(std::ranges::equal(banded.bytes(), whole.bytes()));
      EXPECT_EQ(banded.width(), 37);
      EXPECT_EQ(banded.height(), 150);
    }
  }
}

}  // namespace
}  // namespace kadrix
