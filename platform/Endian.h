// SPDX-License-Identifier: GPL-3.0-or-later
// Little-endian loads and stores. Every file format of Kadrix is
// little-endian; bytes are put together explicitly, never through casts.
#pragma once

#include <cstdint>

namespace kadrix {

inline uint32_t load32_le(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline void store32_le(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

inline int32_t loadI32_le(const uint8_t* p) { return static_cast<int32_t>(load32_le(p)); }
inline void storeI32_le(uint8_t* p, int32_t v) { store32_le(p, static_cast<uint32_t>(v)); }

}  // namespace kadrix
