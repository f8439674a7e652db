// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/JpegExtent.h"

// Standard
#include <cstring>

namespace kadrix {

namespace {

constexpr uint8_t kSoi = 0xD8;
constexpr uint8_t kEoi = 0xD9;
constexpr uint8_t kSos = 0xDA;
constexpr uint8_t kDht = 0xC4;
constexpr uint8_t kJpg = 0xC8;
constexpr uint8_t kDac = 0xCC;

bool isRestart(uint8_t m) { return m >= 0xD0 && m <= 0xD7; }
bool isFrame(uint8_t m) { return m >= 0xC0 && m <= 0xCF && m != kDht && m != kJpg && m != kDac; }

}  // namespace

JpegWalk walkJpeg(std::span<const uint8_t> b) {
  const size_t n = b.size();
  if (n < 2 || b[0] != 0xFF || b[1] != kSoi) return {0, 1};
  bool frame = false;
  bool scan = false;
  size_t i = 2;
  for (;;) {
    // A marker: 0xFF, any fill bytes 0xFF, then the marker's code.
    const size_t markerAt = i;
    if (i >= n || b[i] != 0xFF) return {0, markerAt};
    while (i < n && b[i] == 0xFF) ++i;
    if (i >= n) return {0, markerAt};
    const uint8_t m = b[i++];
    if (m == kEoi) {
      if (!frame || !scan) return {0, markerAt};
      return {i, i};
    }
    if (m == 0x00 || m == kSoi) return {0, markerAt};
    if (m == 0x01 || isRestart(m)) continue;  // markers without a length
    if (n - i < 2) return {0, markerAt};
    const size_t length = (static_cast<size_t>(b[i]) << 8) | b[i + 1];
    if (length < 2 || length > n - i) return {0, markerAt};
    i += length;
    if (isFrame(m)) frame = true;
    if (m != kSos) continue;
    if (!frame) return {0, markerAt};
    scan = true;
    // Entropy-coded data, up to the first marker that is neither a stuffed
    // byte nor a restart marker. Fill bytes before that marker are its own.
    for (;;) {
      const void* ff = std::memchr(b.data() + i, 0xFF, n - i);
      if (ff == nullptr) return {0, n};
      i = static_cast<size_t>(static_cast<const uint8_t*>(ff) - b.data());
      if (i + 1 >= n) return {0, n};
      const uint8_t next = b[i + 1];
      if (next == 0x00 || isRestart(next)) {
        i += 2;
        continue;
      }
      break;  // a marker (or fill bytes before one): the loop above reads it
    }
  }
}

}  // namespace kadrix
