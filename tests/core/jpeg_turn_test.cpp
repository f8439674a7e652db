// SPDX-License-Identifier: GPL-3.0-or-later
// Turning a JPEG picture without decoding it (platform/JpegTurn.h): the
// picture turned, decoded, against the picture decoded and then turned, pixel
// for pixel, with the partial edge trimmed where a mirror would carry it to
// the top or the left; the EXIF orientation cleared.

// Qt
#include <QImage>
#include <QTransform>

// Standard
#include <algorithm>
#include <array>
#include <cstdlib>

// Google Test
#include <gtest/gtest.h>

// Libraries
#include <jerror.h>
#include <jpeglib.h>
#include <cstdio>  // before jpeglib.h

// Local
#include "platform/ExifOrientation.h"
#include "platform/JpegImage.h"
#include "platform/JpegTurn.h"
#include "support/ExifSegment.h"
#include "support/TestPictures.h"

using namespace kadrix;

namespace {

QImage decoded(std::span<const uint8_t> bytes) {
  JpegImage jpeg;
  jpeg.loadFromBytes(bytes);
  return jpeg.decode().convertToFormat(QImage::Format_RGB32);
}

// The largest difference of one channel between two pictures of one size,
// leaving out `skipLeft` columns at the left and `skipTop` rows at the top.
int largestDifference(const QImage& a, const QImage& b, int skipLeft = 0, int skipTop = 0) {
  int largest = 0;
  for (int y = skipTop; y < a.height(); ++y) {
    for (int x = skipLeft; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))});
    }
  }
  return largest;
}

// The picture the transform should give: decoded, trimmed, then moved.
QImage movedPixels(const QImage& source, const JpegTransform& t, QSize kept) {
  const QImage cut = source.copy(0, 0, kept.width(), kept.height());
  QImage moved = t.transpose ? cut.transformed(QTransform(0, 1, 1, 0, 0, 0)) : cut;
  return moved.mirrored(t.flipX, t.flipY);
}

// The start of a scan segment.
constexpr std::array<uint8_t, 2> kScanStart{0xFF, 0xDA};

}  // namespace

TEST(JpegTurn, PicturesTurnedMatchTheirPixelsTurned) {
  struct Case {
    const char* what;
    int width, height;
    test::JpegColour colour;
    bool progressive;
    JpegTransform transform;
    QSize kept;  // of the source, after the trim
  };
  const JpegTransform clockwise = JpegTransform::quarterTurn(true);
  const JpegTransform anticlockwise = JpegTransform::quarterTurn(false);
  const Case cases[] = {
      {"colour, clockwise: the bottom MCU row trimmed",
       100,
       75,
       test::JpegColour::Colour,
       false,
       clockwise,
       {100, 64}},
      {"colour, anticlockwise: the right MCU column trimmed",
       100,
       75,
       test::JpegColour::Colour,
       false,
       anticlockwise,
       {96, 75}},
      {"whole MCUs: nothing trimmed", 48, 32, test::JpegColour::Colour, false, clockwise, {48, 32}},
      {"progressive stays whole", 64, 48, test::JpegColour::Colour, true, anticlockwise, {64, 48}},
      {"gray: eight-pixel MCUs", 50, 30, test::JpegColour::Gray, false, clockwise, {50, 24}},
      {"half a turn", 40, 30, test::JpegColour::Gray, false, {false, true, true}, {40, 24}},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> source = test::makeJpeg(
        {.width = c.width,
         .height = c.height,
         .colour = c.colour,
         .progressive = c.progressive,
         .quality = 80,
         .pixel = [](int x, int y) {
           return test::Rgb{uint8_t(x * 7 + y * 3), uint8_t((x * y) % 251), uint8_t(255 - y * 5)};
         }});
    const TurnedJpeg turned = transformJpeg(source, c.transform);
    const QImage expected = movedPixels(decoded(source), c.transform, c.kept);
    const QImage got = decoded(turned.bytes);
    ASSERT_EQ(got.size(), expected.size()) << c.what;
    EXPECT_EQ(QSize(turned.width, turned.height), expected.size()) << c.what;
    // Decoding rounds: the inverse DCT runs down the columns first, and the
    // smoothing of halved colour planes leans one way; both round
    // differently once a picture is transposed (a gray one by one level at
    // most, a colour one by three). Next to a trimmed edge the colour planes
    // lose the neighbour they were smoothed with: the two pixels along the
    // cut are left out. A misplaced block, a wrong sign or a table not
    // turned with its coefficients differ by twenty levels and more.
    const bool cut = c.kept != QSize(c.width, c.height);
    const int skipLeft = cut && c.transform.flipX ? 2 : 0;
    const int skipTop = cut && c.transform.flipY ? 2 : 0;
    const int allowed = !c.transform.transpose ? 0 : c.colour == test::JpegColour::Gray ? 1 : 3;
    EXPECT_LE(largestDifference(got, expected, skipLeft, skipTop), allowed) << c.what;
    JpegImage read;
    read.loadFromBytes(turned.bytes);
    EXPECT_EQ(read.progressive(), c.progressive) << c.what;
  }
}

TEST(JpegTurn, ExifOrientationIsTakenInAndCleared) {
  // A picture stored on its side (orientation 6: turn it clockwise to see it)
  // turned a quarter clockwise as seen: half a turn from the stored pixels.
  const std::vector<uint8_t> stored =
      test::withSegmentAfterStart(test::makeJpeg({.width = 32,
                                                  .height = 16,
                                                  .colour = test::JpegColour::Gray,
                                                  .quality = 90,
                                                  .pixel =
                                                      [](int x, int y) {
                                                        return test::Rgb{uint8_t(x * 8), uint8_t(y * 16), 0};
                                                      }}),
                                  test::exifSegment({{test::kOrientationTag, 3, 1, 6}}, true));
  ASSERT_EQ(exifOrientation(stored), 6);
  const JpegTransform seen = JpegTransform::then(JpegTransform::upright(6), JpegTransform::quarterTurn(true));
  EXPECT_EQ(seen, (JpegTransform{false, true, true}));
  const TurnedJpeg turned = transformJpeg(stored, seen);
  EXPECT_EQ(exifOrientation(turned.bytes), kOrientationAsStored);
  JpegImage original;
  original.loadFromBytes(stored);
  const QImage expected =
      original.decodeUpright().convertToFormat(QImage::Format_RGB32).transformed(QTransform().rotate(90));
  const QImage got = decoded(turned.bytes);
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_EQ(largestDifference(got, expected), 0);
  // The segment is still there, the rest of it as it was.
  EXPECT_NE(std::search(turned.bytes.begin(), turned.bytes.end(), std::begin("Exif"), std::end("Exif") - 1),
            turned.bytes.end());
}

TEST(JpegTurn, PictureClaimingAHugeSizeIsRefusedWithinBoundedMemory) {
  // 45 bytes of scan under a header claiming 32784 x 32272 gray pixels: its
  // coefficients alone would take 2 GB. Found by fuzzing.
  const QByteArray claimed = QByteArray::fromBase64(
      "/9j/6AAQAQAAAAAAAAJKRklG/9j/6AAQSkZJRgABAQAAAEMAAAD/"
      "2wBDAAoHBwgHBgoICAgLCgoLDhgQDg0NDh8VFhEYIx8lJCIfIiEmKz"
      "chLyYpNCkhIjBBMTQ5Oz4+PiUuRElDPEg3PT47/8AACwh+EIAQAQERAP8AAAAAAAAAAAADAQAAAAAAAAAAAAAAAAAAFmOh/"
      "9oACAEBAAA/"
      "ALZspobKaYk2U0NlNP/Z");
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(claimed.constData()),
                                       static_cast<size_t>(claimed.size()));
  EXPECT_THROW(transformJpeg(bytes, JpegTransform::quarterTurn(true)), EJpegError);
}

// A damaged picture is refused rather than turned with its damage written
// in, and it is refused where its data ends, however large a picture it
// claims; stray bytes between segments are no damage.
TEST(JpegTurn, DamagedCodedDataIsRefusedWhereItEnds) {
  test::JpegSpec recipe;
  recipe.width = 64;
  recipe.height = 48;
  recipe.pixel = [](int x, int y) { return test::Rgb{uint8_t(x * 4), uint8_t(y * 5), uint8_t(x ^ y)}; };
  const std::vector<uint8_t> whole = test::makeJpeg(recipe);
  const auto scan = std::search(whole.begin(), whole.end(), kScanStart.begin(), kScanStart.end());
  ASSERT_NE(scan, whole.end());
  const auto middle = scan + (whole.end() - scan) / 2;
  // A header claiming 57600 x 2596 pixels over a few bytes of a scan that
  // sequential pictures cannot have, ended by an EOI marker: it took minutes
  // under the sanitizers. Found by fuzzing.
  const QByteArray claimed = QByteArray::fromBase64(
      "A//Y/+EAIkV4aWYAAE1NACoNDQ4dFRYRGCMfJSQiHyIBAAYAACAAAAD/4AAQSkZJRgABAQAAAQABAAD/2wBDAAoHBwgHBgoI"
      "CAgLCgoLDhgQDg0NDh0VFhEYIx8lJCIfIiEmKzcvJik0KSEiMEExNDk7ACQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
      "JQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
      "AAAAAAAAAAAAAAAAAAAAAAAAAAA+Pj4lLkRJaUM8SDY9Pjv/2wBDAQoLCw4NDhwQEBw7KCIoOzs7Ozs7Ozs7Ozs7Ozs7Ozs7"
      "Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozv/wAARCAok4QADASIAAhEBAxEBAAAAAAAEAwb/xAAYEAEAAwEAAAAA"
      "AAAAAAAAAACAAAAAAAAABgMH/8QAGREAAgMBAAAAAAAAAAAAAAAAAGEBERQV/9oADAMBAAIRAxEAC5HZAKgXJ//Z");

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int refusedWith;  // 0: turned
  };
  std::vector<uint8_t> cut(whole.begin(), middle);
  std::vector<uint8_t> endedByMarker(whole.begin(), middle);
  endedByMarker.insert(endedByMarker.end(), {0xFF, 0xD9});
  std::vector<uint8_t> strayBytes(whole.begin(), scan);
  strayBytes.insert(strayBytes.end(), {0x12, 0x34, 0x56});
  strayBytes.insert(strayBytes.end(), scan, whole.end());
  const Case cases[] = {
      {"cut short", cut, JWRN_JPEG_EOF},
      {"ended by a marker", endedByMarker, JWRN_HIT_MARKER},
      // (the fuzz input's first byte chose its transform)
      {"a huge picture claimed", std::vector<uint8_t>(claimed.begin() + 1, claimed.end()),
       JWRN_NOT_SEQUENTIAL},
      {"stray bytes before the scan", strayBytes, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.refusedWith != 0) {
      try {
        transformJpeg(c.bytes, JpegTransform::quarterTurn(true));
        ADD_FAILURE() << "turned";
      } catch (const EJpegError& e) {
        EXPECT_EQ(e.code(), c.refusedWith);
      }
    } else {
      const TurnedJpeg turned = transformJpeg(c.bytes, JpegTransform::quarterTurn(true));
      EXPECT_EQ(turned.width, recipe.height);
      EXPECT_EQ(turned.height, recipe.width);
    }
  }
}
