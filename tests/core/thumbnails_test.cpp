// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding a stored picture and fitting it into one strip cell.
#include <gtest/gtest.h>

#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

#include "display/Thumbnails.h"
#include "platform/Exceptions.h"
#include "platform/JpegImage.h"
#include "platform/MemoryStream.h"
#include "store/PackageStore.h"
#include "support/TestBytes.h"
#include "support/TestPictures.h"

namespace kadrix {
namespace {

// Builds a w x h image filled with the single colour (10, 20, 30), 24-bit BGR by default, so any
// thumbnail made from it must show that same colour wherever it is read.
QImage solid(int w, int h, QImage::Format format = QImage::Format_BGR888) {
  QImage image(w, h, format);
  image.fill(QColor(10, 20, 30));
  return image;
}

TEST(ThumbnailsTest, FittingRuleGivesEveryRowOfTheTable) {
  struct Case {
    int w, h;
    int thumbW, thumbH;  // ThumbWidth, ThumbHeight
    int offX, offY;
    bool resampled;
    int targetW, targetH;  // the bitmap actually made
  };
  // A source no larger than the cell keeps its size and is centred: 100 x 80 gives offsets (160 -
  // 100) / 2 = 30 and (120 - 80) / 2 = 20. A larger one is scaled on its limiting side and
  // truncated: 3000 x 2000 gives 2000 * 160 / 3000 = 106.67, so 106, and offset (120 - 106) / 2 =
  // 7. For 2000 x 1 the fit height truncates to 0, yet the bitmap made is still one row high.
  const Case cases[] = {
      {640, 480, 160, 120, 0, 0, true, 160, 120},
      {1024, 768, 160, 120, 0, 0, true, 160, 120},
      {3000, 2000, 160, 106, 0, 7, true, 160, 106},
      {480, 640, 90, 120, 35, 0, true, 90, 120},
      {2000, 3000, 80, 120, 40, 0, true, 80, 120},
      {150, 300, 60, 120, 50, 0, true, 60, 120},
      {1000, 100, 160, 16, 0, 52, true, 160, 16},
      {161, 120, 160, 119, 0, 0, true, 160, 119},
      {160, 120, 160, 120, 0, 0, false, 160, 120},
      {100, 80, 100, 80, 30, 20, false, 100, 80},
      {1, 1, 1, 1, 79, 59, false, 1, 1},
      {2000, 1, 160, 0, 0, 60, true, 160, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    QImage thumb;
    const ThumbnailFit fit = FormatujMiniaturki(solid(c.w, c.h), thumb);
    EXPECT_EQ(fit.ThumbWidth, c.thumbW);
    EXPECT_EQ(fit.ThumbHeight, c.thumbH);
    EXPECT_EQ(fit.ThumbOffsetX, c.offX);
    EXPECT_EQ(fit.ThumbOffsetY, c.offY);
    EXPECT_EQ(fit.resampled, c.resampled);
    // The bitmap follows the fit's width and height except where one of them is 0, as in the last
    // row of the table.
    EXPECT_EQ(thumb.size(), QSize(c.targetW, c.targetH));
    EXPECT_EQ(thumb.format(), QImage::Format_BGR888);
    // Reading the bottom-right pixel checks that the last row and column were filled, not only the
    // first ones.
    EXPECT_EQ(thumb.pixelColor(thumb.width() - 1, thumb.height() - 1), QColor(10, 20, 30));
  }
}

TEST(ThumbnailsTest, BoxesIncludeBothEndsAndRoundHalfToEven) {
  // Blue is the column, green the row: each target pixel's value is then the
  // truncated middle of its box. 400 x 300 to 160 x 120 (steps of 2.5): the
  // boxes are 0-2, 2-5, 5-8, 8-10, 10-12, 12-15, 15-18, 18-20, ...
  QImage source(400, 300, QImage::Format_BGR888);
  for (int y = 0; y < 300; ++y) {
    uint8_t* row = source.scanLine(y);
    for (int x = 0; x < 400; ++x) {
      // Only columns 0 to 19 are checked, so x % 256 never wraps in the checked region.
      row[3 * x] = static_cast<uint8_t>(x % 256);
      row[3 * x + 1] = static_cast<uint8_t>(y % 256);
      // Red stays 7 everywhere, so any mixing between channels would show up as a different value.
      row[3 * x + 2] = 7;
    }
  }
  QImage target;
  ResampleBitmap(source, target, 160, 120, false);
  ASSERT_EQ(target.size(), QSize(160, 120));
  const int middles[] = {1, 3, 6, 9, 11, 13, 16, 19};  // (first + last) / 2 per box
  // Row 0 tests the column boxes and column 0 tests the row boxes, so each axis is checked with
  // the other held at its first box.
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(target.constScanLine(0)[3 * i], middles[i]) << "column " << i;
    EXPECT_EQ(target.constScanLine(i)[1], middles[i]) << "row " << i;
    EXPECT_EQ(target.constScanLine(i)[3 * i + 2], 7);
  }
}

TEST(ThumbnailsTest, UniformColourKeepsItsExactValue) {
  // One side of 1237 x 19 and one of 7 x 911 is smaller than the target, so these boxes are not
  // whole multiples of the source size.
  for (const QSize size : {QSize(400, 300), QSize(1237, 19), QSize(7, 911)}) {
    QImage target;
    ResampleBitmap(solid(size.width(), size.height()), target, 160, 120, false);
    for (int y = 0; y < target.height(); ++y) {
      for (int x = 0; x < target.width(); ++x) ASSERT_EQ(target.pixelColor(x, y), QColor(10, 20, 30));
    }
  }
}

TEST(ThumbnailsTest, TallBoxesAverageEveryRow) {
  // Boxes of hundreds and thousands of rows: the mean of every pixel in them.
  for (const int height : {300, 3000}) {
    QImage source(2, height, QImage::Format_BGR888);
    uint64_t sum = 0;
    for (int y = 0; y < height; ++y) {
      const auto v = static_cast<uint8_t>((y * 7) % 256);
      // Six bytes are two BGR pixels, so every channel of both pixels equals v.
      std::memset(source.scanLine(y), v, 6);
      sum += 2 * v;
    }
    QImage target;
    ResampleBitmap(source, target, 1, 1, false);
    // The expected value is the sum of all 2 * height samples divided with truncation.
    EXPECT_EQ(target.constScanLine(0)[1], sum / (2 * height)) << height;
  }
}

TEST(ThumbnailsTest, GraySourceGivesA24BitThumbnailAndKeepsItsFormat) {
  QImage gray(640, 480, QImage::Format_Indexed8);
  QVector<QRgb> table(256);
  for (int i = 0; i < 256; ++i) table[i] = qRgb(i, i, i);
  gray.setColorTable(table);
  gray.fill(93);
  // This copy is used to show that resampling did not convert or alter the indexed source in
  // place.
  const QImage before = gray;
  QImage thumb;
  int notified = 0;
  // The callback is expected to run exactly once for this call.
  ResampleBitmap(gray, thumb, 160, 120, true, [&] { ++notified; });
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(thumb.format(), QImage::Format_BGR888);
  EXPECT_EQ(thumb.pixelColor(80, 60), QColor(93, 93, 93));
  EXPECT_EQ(gray.format(), QImage::Format_Indexed8);
  EXPECT_EQ(gray, before);
}

// A source of another format is read a band of rows at a time: the thumbnail
// is the one made from the whole source converted to 24-bit first, for boxes
// of one row or many, crossing the bands' edges, and for a source that is
// also the target.
TEST(ThumbnailsTest, NonBgrSourceGivesTheThumbnailOfItsBgrCopy) {
  QImage gray(301, 700, QImage::Format_Indexed8);
  QVector<QRgb> table(256);
  for (int i = 0; i < 256; ++i) table[i] = qRgb(i, i, i);
  gray.setColorTable(table);
  for (int y = 0; y < gray.height(); ++y)
    for (int x = 0; x < gray.width(); ++x) gray.scanLine(y)[x] = uint8_t(x * 3 + y * 7);
  QImage colour(301, 700, QImage::Format_RGB32);
  for (int y = 0; y < colour.height(); ++y)
    for (int x = 0; x < colour.width(); ++x) colour.setPixel(x, y, qRgb(x, y, x ^ y));
  const QSize sizes[] = {{160, 120}, {300, 650}, {7, 3}, {1, 1}};
  for (const QImage& source : {gray, colour}) {
    for (const QSize size : sizes) {
      SCOPED_TRACE(testing::Message() << source.format() << " to " << size.width() << "x" << size.height());
      QImage banded, whole;
      ResampleBitmap(source, banded, size.width(), size.height(), false);
      ResampleBitmap(source.convertToFormat(QImage::Format_BGR888), whole, size.width(), size.height(),
                     false);
      EXPECT_EQ(banded, whole);
      // Here the same image is passed as both source and target, so the result must not depend on
      // reading rows that have already been overwritten.
      QImage same = source;
      ResampleBitmap(same, same, size.width(), size.height(), false);
      EXPECT_EQ(same, whole);
    }
  }
}

TEST(ThumbnailsTest, TargetSizesBelowOneBecomeOne) {
  QImage target;
  // A width of 0 and a height of -5 are both raised to 1.
  ResampleBitmap(solid(50, 40), target, 0, -5, false);
  EXPECT_EQ(target.size(), QSize(1, 1));
  EXPECT_EQ(target.pixelColor(0, 0), QColor(10, 20, 30));
}

TEST(ThumbnailsTest, BlankCellIsWhiteWithABlackOutline) {
  const QImage cell = makeBlankCell();
  ASSERT_EQ(cell.size(), QSize(CellWidth, CellHeight));
  for (const QPoint p :
       {QPoint(0, 0), QPoint(159, 0), QPoint(0, 119), QPoint(159, 119), QPoint(80, 0), QPoint(0, 60)}) {
    EXPECT_EQ(cell.pixelColor(p), QColor(Qt::black)) << p.x() << "," << p.y();
  }
  // Pixels one step inside the outline, and the centre, are white.
  for (const QPoint p : {QPoint(1, 1), QPoint(158, 118), QPoint(80, 60)}) {
    EXPECT_EQ(cell.pixelColor(p), QColor(Qt::white)) << p.x() << "," << p.y();
  }
}

TEST(ThumbnailsTest, LoadImageBitmapDecodesTheRecordsBytes) {
  test::JpegSpec recipe;
  recipe.width = 300;
  recipe.height = 200;
  recipe.pixel = [](int, int) { return test::Rgb{40, 160, 220}; };
  const std::vector<uint8_t> jpeg = test::makeJpeg(recipe);
  // Picture 2 lies behind 100 bytes that are not a JPEG.
  PackageStore store;
  store.newPackage(QStringLiteral("p"));
  // The 100 random bytes stored first put picture 2's JPEG at offset 100 in the data block;
  // numbering starts at 1.
  store.appendPicture(TImageRecord{}, test::randomBytes(100));
  store.appendPicture(TImageRecord{}, jpeg);
  TImageRecord record = *store.picture(2);
  ASSERT_EQ(record.Offset, 100);

  LoadedPicture loaded = store.LoadImageBitmap(record);
  const QImage& source = loaded.SourceBitmap;
  // The loaded picture keeps the exact bytes it was decoded from.
  EXPECT_EQ(std::vector<uint8_t>(loaded.JpegImage.bytes().begin(), loaded.JpegImage.bytes().end()), jpeg);
  ASSERT_EQ(source.size(), QSize(300, 200));
  QImage thumb;
  const ThumbnailFit fit = FormatujMiniaturki(source, thumb);
  // 200 * 160 / 300 = 106.67, which truncates to 106.
  EXPECT_EQ(fit.ThumbHeight, 106);
  const QColor c = thumb.pixelColor(80, 50);
  // A tolerance of 3 allows for JPEG loss and for averaging.
  EXPECT_NEAR(c.red(), 40, 3);
  EXPECT_NEAR(c.green(), 160, 3);
  EXPECT_NEAR(c.blue(), 220, 3);

  // Size 0 gives the decoder nothing; bytes that are not a JPEG fail with its
  // code; a range past the data block is a read error.
  record.Size = 0;
  try {
    store.LoadImageBitmap(record);
    FAIL();
  } catch (const EJpegError& e) {
    EXPECT_EQ(e.code(), JERR_INPUT_EMPTY);
  }
  // Offset 0 with size 100 points the decoder at the random bytes.
  record.Offset = 0;
  record.Size = 100;
  EXPECT_THROW(store.LoadImageBitmap(record), EJpegError);
  // From offset 0, this size ends one byte past the data block.
  record.Size = static_cast<int32_t>(store.dataBlock().size()) + 1;
  EXPECT_THROW(store.LoadImageBitmap(record), EReadError);
}

}  // namespace
}  // namespace kadrix
