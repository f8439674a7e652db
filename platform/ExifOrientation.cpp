// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ExifOrientation.h"

// Qt
#include <QTransform>

// Standard
#include <cstring>

namespace kadrix {

namespace {

constexpr uint8_t kApp1 = 0xE1;
constexpr uint8_t kStartOfScan = 0xDA;
constexpr uint8_t kEndOfImage = 0xD9;
constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kTypeShort = 3;
// An entry is a 2-byte tag, a 2-byte type, a 4-byte count and a 4-byte value or offset.
constexpr size_t kDirectoryEntrySize = 12;

// The TIFF structure inside an EXIF segment, read in its own byte order.
// Every read is checked; a read past the end gives false.
class TiffReader {
 public:
  explicit TiffReader(std::span<const uint8_t> bytes) : b_(bytes) {}

  bool readByteOrder() {
    // Eight bytes are needed: the byte order mark, the magic number and the offset of the first
    // directory.
    if (b_.size() < 8) return false;
    if (b_[0] == 'I' && b_[1] == 'I') {
      bigEndian_ = false;
    } else if (b_[0] == 'M' && b_[1] == 'M') {
      bigEndian_ = true;
    } else {
      return false;
    }
    uint16_t magic = 0;
    // The magic number is read after bigEndian_ is set, so 42 is checked in the structure's own
    // byte order.
    return u16(2, magic) && magic == 42;
  }

  bool u16(size_t at, uint16_t& value) const {
    // The check is written as a subtraction so that at + 2 cannot overflow for an offset taken
    // from the data.
    if (at > b_.size() || b_.size() - at < 2) return false;
    value = bigEndian_ ? static_cast<uint16_t>(b_[at] << 8 | b_[at + 1])
                       : static_cast<uint16_t>(b_[at + 1] << 8 | b_[at]);
    return true;
  }

  bool u32(size_t at, uint32_t& value) const {
    uint16_t first = 0, second = 0;
    if (!u16(at, first) || !u16(at + 2, second)) return false;
    // The value is built from two checked halves in stored order; big-endian puts the first half
    // high.
    value = bigEndian_ ? (uint32_t{first} << 16 | second) : (uint32_t{second} << 16 | first);
    return true;
  }

 private:
  std::span<const uint8_t> b_;
  bool bigEndian_ = false;
};

// The orientation tag of the first image directory of a TIFF structure.
int orientationInTiff(std::span<const uint8_t> tiff) {
  TiffReader r(tiff);
  uint32_t directory = 0;
  uint16_t entries = 0;
  // The first directory's offset is at byte 4 of the TIFF header, and the directory begins with
  // its entry count.
  if (!r.readByteOrder() || !r.u32(4, directory) || !r.u16(directory, entries)) return kOrientationAsStored;
  // Entries that do not fit in the segment are not there.
  for (size_t k = 0; k < entries; ++k) {
    // The offset is widened before adding so that a large offset from the data cannot wrap; with
    // the directory at 8, entry 0 is at 10 and entry 1 at 22.
    const size_t entry = size_t{directory} + 2 + k * kDirectoryEntrySize;
    uint16_t tag = 0, type = 0, value = 0;
    uint32_t count = 0;
    // A SHORT with count 1 lies in the first two bytes of the 4-byte value field in either byte
    // order, so it is read as u16 at entry + 8.
    if (!r.u16(entry, tag) || !r.u16(entry + 2, type) || !r.u32(entry + 4, count) ||
        !r.u16(entry + 8, value)) {
      return kOrientationAsStored;
    }
    if (tag != kOrientationTag) continue;
    // The first orientation tag decides: a wrong type, count or value gives 1 rather than a search
    // further on.
    if (type != kTypeShort || count < 1 || value < 1 || value > 8) return kOrientationAsStored;
    return value;
  }
  return kOrientationAsStored;
}

}  // namespace

int exifOrientation(std::span<const uint8_t> b) {
  static constexpr uint8_t kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};
  const size_t n = b.size();
  // A JPEG starts with FF D8; anything else has no orientation.
  if (n < 4 || b[0] != 0xFF || b[1] != 0xD8) return kOrientationAsStored;
  size_t i = 2;
  while (i < n) {
    if (b[i] != 0xFF) return kOrientationAsStored;  // not a marker: the header is over
    while (i < n && b[i] == 0xFF) ++i;              // fill bytes
    if (i >= n) break;
    const uint8_t marker = b[i++];
    if (marker == kStartOfScan || marker == kEndOfImage) break;
    // TEM and RST0 to RST7 stand alone, with no length field.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (n - i < 2) break;
    // The big-endian length counts its own two bytes but not the marker, so the payload is length
    // - 2 bytes.
    const size_t length = size_t{b[i]} << 8 | b[i + 1];
    if (length < 2 || length > n - i) break;
    const std::span<const uint8_t> payload = b.subspan(i + 2, length - 2);
    if (marker == kApp1 && payload.size() >= sizeof kExifHeader &&
        std::memcmp(payload.data(), kExifHeader, sizeof kExifHeader) == 0) {
      // Only the first EXIF APP1 segment is read; an APP1 without the header is stepped over like
      // any other segment.
      return orientationInTiff(payload.subspan(sizeof kExifHeader));
    }
    i += length;
  }
  return kOrientationAsStored;
}

bool setOrientationInExif(std::span<uint8_t> payload, int value) {
  static constexpr uint8_t kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};
  if (payload.size() < sizeof kExifHeader ||
      std::memcmp(payload.data(), kExifHeader, sizeof kExifHeader) != 0) {
    return false;
  }
  const std::span<uint8_t> tiff = payload.subspan(sizeof kExifHeader);
  TiffReader r(tiff);
  uint32_t directory = 0;
  uint16_t entries = 0;
  if (!r.readByteOrder() || !r.u32(4, directory) || !r.u16(directory, entries)) return false;
  // readByteOrder has accepted only II or MM, so the first byte tells the order.
  const bool bigEndian = tiff[0] == 'M';
  for (size_t k = 0; k < entries; ++k) {
    const size_t entry = size_t{directory} + 2 + k * kDirectoryEntrySize;
    uint16_t tag = 0, type = 0, old = 0;
    // old is read only to prove that the value field's first two bytes lie inside the payload
    // before they are written.
    if (!r.u16(entry, tag) || !r.u16(entry + 2, type) || !r.u16(entry + 8, old)) return false;
    if (tag != kOrientationTag) continue;
    if (type != kTypeShort) return false;
    // The SHORT's high byte is 0 and its low byte is the value, stored first or second according
    // to the byte order; values 1 to 8 fit in one byte.
    tiff[entry + 8] = static_cast<uint8_t>(bigEndian ? 0 : value);
    tiff[entry + 9] = static_cast<uint8_t>(bigEndian ? value : 0);
    return true;
  }
  return false;
}

QSize uprightSize(int width, int height, int orientation) {
  // A 4000 x 3000 picture with orientation 6 is 3000 x 4000 once upright.
  return swapsWidthAndHeight(orientation) ? QSize(height, width) : QSize(width, height);
}

QImage orientUpright(const QImage& image, int orientation) {
  // Quarter turns of a QTransform are exact: Qt moves whole pixels for them.
  const QTransform quarter = QTransform().rotate(90);
  switch (orientation) {
    case 2:
      return image.mirrored(true, false);
    case 3:
      return image.mirrored(true, true);
    case 4:
      return image.mirrored(false, true);
    case 5:
      // rotate(90) turns clockwise in Qt's y-down coordinates; a clockwise quarter turn followed
      // by a left-right mirror maps pixel (x, y) to (y, x), the main diagonal, and followed by a
      // top-bottom mirror it gives the other diagonal.
      return image.transformed(quarter).mirrored(true, false);
    case 6:
      return image.transformed(quarter);
    case 7:
      return image.transformed(quarter).mirrored(false, true);
    case 8:
      // Orientation 8 is three quarter turns clockwise.
      return image.transformed(QTransform().rotate(270));
    default:
      // Orientation 1 and any unknown value return a QImage that shares the pixels of image.
      return image;
  }
}

}  // namespace kadrix
