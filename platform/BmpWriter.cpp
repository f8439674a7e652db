// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/BmpWriter.h"

// Qt
#include <QImage>

// Standard
#include <cstring>
#include <stdexcept>

// Local
#include "platform/Endian.h"
#include "platform/Stream.h"

namespace kadrix {

namespace {

constexpr int64_t kFileHeaderBytes = 14;
constexpr int64_t kInfoHeaderBytes = 40;
constexpr int kGrayLevels = 256;

}  // namespace

// pixelsAt_ is 54 for colour and 54 + 256 * 4 = 1078 for gray. Rows are padded to whole 32-bit
// words: a colour row 5 pixels wide takes (120 + 31) / 32 * 4 = 16 bytes for its 15 bytes of
// samples, and a gray one takes (40 + 31) / 32 * 4 = 8 bytes for 5.
BmpWriter::BmpWriter(Stream& out, int width, int height, bool gray)
    : out_(out),
      start_(out.position()),
      pixelsAt_(kFileHeaderBytes + kInfoHeaderBytes + (gray ? kGrayLevels * 4 : 0)),
      rowStride_((int64_t{width} * (gray ? 8 : 24) + 31) / 32 * 4),
      height_(height),
      rowBytes_(int64_t{width} * (gray ? 1 : 3)) {
  if (width < 1 || height < 1) throw std::invalid_argument("BmpWriter: empty picture");
  // A bitmap made here carries Qt's default resolution, and so did every
  // picture this program exported.
  const QImage made(1, 1, QImage::Format_BGR888);
  const int64_t imageBytes = rowStride_ * height;
  // The colours-used and colours-important fields both count the 256 palette entries of a gray
  // file, and are 0 for a colour file, which has no palette.
  const uint32_t colours = gray ? kGrayLevels : 0;

  std::vector<uint8_t> head(static_cast<size_t>(pixelsAt_), 0);
  uint8_t* p = head.data();
  p[0] = 'B';
  p[1] = 'M';
  store32_le(p + 2, static_cast<uint32_t>(pixelsAt_ + imageBytes));
  store32_le(p + 10, static_cast<uint32_t>(pixelsAt_));
  p += kFileHeaderBytes;
  store32_le(p, static_cast<uint32_t>(kInfoHeaderBytes));
  storeI32_le(p + 4, width);
  storeI32_le(p + 8, height);
  p[12] = 1;              // planes (16 bits)
  p[14] = gray ? 8 : 24;  // bits per pixel (16 bits)
  store32_le(p + 16, 0);  // no compression
  store32_le(p + 20, static_cast<uint32_t>(imageBytes));
  storeI32_le(p + 24, made.dotsPerMeterX());
  storeI32_le(p + 28, made.dotsPerMeterY());
  store32_le(p + 32, colours);
  store32_le(p + 36, colours);
  p += kInfoHeaderBytes;
  // Entry i of the palette (blue, green, red, reserved) is gray level i, so an 8-bit sample is its
  // own index.
  for (int i = 0; gray && i < kGrayLevels; ++i, p += 4) {
    p[0] = p[1] = p[2] = static_cast<uint8_t>(i);
    p[3] = 0;
  }
  out_.write(head.data(), static_cast<int64_t>(head.size()));
  // Only the first rowBytes_ bytes of row_ are ever overwritten, so its padding is zero for every
  // row.
  row_.assign(static_cast<size_t>(rowStride_), 0);
}

void BmpWriter::writeRow(int y, const uint8_t* samples) {
  std::memcpy(row_.data(), samples, static_cast<size_t>(rowBytes_));  // the padding stays zeros
  // Rows are stored bottom-up, so row 0 goes last, at pixelsAt_ + rowStride_ * (height_ - 1).
  out_.seek(start_ + pixelsAt_ + rowStride_ * (height_ - 1 - y));
  out_.write(row_.data(), rowStride_);
}

// Leaves the position after the file even when the last row written was not the last one stored.
void BmpWriter::finish() { out_.seek(start_ + fileSize()); }

}  // namespace kadrix
