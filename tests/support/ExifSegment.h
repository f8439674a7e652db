// SPDX-License-Identifier: GPL-3.0-or-later
// EXIF data as cameras write it, put into JPEG files made by the tests: an
// APP1 segment "Exif\0\0" holding a TIFF structure with one directory.
#pragma once

#include <cstdint>
#include <vector>

namespace kadrix::test {

struct ExifEntry {
  uint16_t tag;
  uint16_t type;  // 3 SHORT, 4 LONG, ...
  uint32_t count;
  uint16_t value;  // a SHORT value, in the first half of the value field
};

inline constexpr uint16_t kOrientationTag = 0x0112;

inline void putExif16(std::vector<uint8_t>& out, uint16_t v, bool bigEndian) {
  out.push_back(static_cast<uint8_t>(bigEndian ? v >> 8 : v));
  out.push_back(static_cast<uint8_t>(bigEndian ? v : v >> 8));
}

inline void putExif32(std::vector<uint8_t>& out, uint32_t v, bool bigEndian) {
  putExif16(out, static_cast<uint16_t>(bigEndian ? v >> 16 : v), bigEndian);
  putExif16(out, static_cast<uint16_t>(bigEndian ? v : v >> 16), bigEndian);
}

// The whole segment, marker and length included.
inline std::vector<uint8_t> exifSegment(const std::vector<ExifEntry>& entries, bool bigEndian = false) {
  std::vector<uint8_t> segment{0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  segment.push_back(bigEndian ? 'M' : 'I');
  segment.push_back(bigEndian ? 'M' : 'I');
  putExif16(segment, 42, bigEndian);
  putExif32(segment, 8, bigEndian);  // the first directory follows the header
  putExif16(segment, static_cast<uint16_t>(entries.size()), bigEndian);
  for (const ExifEntry& e : entries) {
    putExif16(segment, e.tag, bigEndian);
    putExif16(segment, e.type, bigEndian);
    putExif32(segment, e.count, bigEndian);
    putExif16(segment, e.value, bigEndian);
    putExif16(segment, 0, bigEndian);
  }
  putExif32(segment, 0, bigEndian);  // no next directory
  const size_t length = segment.size() - 2;
  segment[2] = static_cast<uint8_t>(length >> 8);
  segment[3] = static_cast<uint8_t>(length);
  return segment;
}

// jpeg with segment inserted right after its start marker.
inline std::vector<uint8_t> withSegmentAfterStart(std::vector<uint8_t> jpeg,
                                                  const std::vector<uint8_t>& segment) {
  jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
  return jpeg;
}

inline std::vector<uint8_t> withExifOrientation(std::vector<uint8_t> jpeg, int orientation) {
  return withSegmentAfterStart(std::move(jpeg),
                               exifSegment({{kOrientationTag, 3, 1, static_cast<uint16_t>(orientation)}}));
}

}  // namespace kadrix::test
