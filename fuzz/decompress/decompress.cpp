// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: DecompressStream on arbitrary bytes.
//
// Any input either decodes into exactly the stated number of bytes or raises
// ECorruptFile; anything else (a crash, a sanitizer report, another
// exception) is a finding. Stated sizes above 64 KiB are cut down to keep each
// run fast: what they exercise is the same decoding loop, only longer.
#include "container/ECorruptFile.h"
#include "container/QuavStreamRoutines.h"
#include "platform/MemoryStream.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  int64_t stated = 0;
  if (bytes.size() >= 4) {
    auto u = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
             static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    if (static_cast<int32_t>(u) > (1 << 16)) {
      u &= (1u << 16) - 1;
      bytes[0] = static_cast<uint8_t>(u);
      bytes[1] = static_cast<uint8_t>(u >> 8);
      bytes[2] = static_cast<uint8_t>(u >> 16);
      bytes[3] = static_cast<uint8_t>(u >> 24);
    }
    stated = static_cast<int32_t>(u);
  }

  kadrix::MemoryStream source(bytes);
  kadrix::MemoryStream dest;
  try {
    kadrix::QuavStreamRoutines::DecompressStream(source, dest);
  } catch (const kadrix::ECorruptFile&) {
    if (dest.size() % 8192 != 0) std::abort();  // only whole chunks are kept
    return 0;
  }
  if (dest.size() != (stated > 0 ? stated : 0)) std::abort();
  return 0;
}
