// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: every input survives compression and decompression unchanged,
// and the compressed stream cut short anywhere in its body is refused.
//
// The decoder refuses a body that runs out before the stated size is produced;
// the first check here is that no stream the encoder writes is ever refused
// (DecompressStream would throw out of this function). The second: the
// encoder pads only its last byte, so any cut leaves bits missing that the
// decoder needs. One cut per input, at a point taken from the input itself.
#include "container/ECorruptFile.h"
#include "container/QuavStreamRoutines.h"
#include "platform/MemoryStream.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kadrix::MemoryStream source({data, size});
  kadrix::MemoryStream compressed;
  kadrix::QuavStreamRoutines::CompressStream(source, compressed);
  compressed.seek(0);
  kadrix::MemoryStream restored;
  kadrix::QuavStreamRoutines::DecompressStream(compressed, restored);
  if (restored.size() != static_cast<int64_t>(size)) std::abort();
  if (size > 0 && std::memcmp(restored.data(), data, size) != 0) std::abort();

  if (size == 0) return 0;  // nothing stated, nothing read
  const std::vector<uint8_t> packed = compressed.toVector();
  const size_t body = packed.size() - 4;
  uint32_t pick = 0;
  for (size_t i = 0; i < size && i < 4; ++i) pick = pick << 8 | data[i];
  const size_t kept = 4 + pick % body;  // 0 .. body - 1 bytes of the body
  kadrix::MemoryStream cut({packed.data(), kept});
  kadrix::MemoryStream partial;
  try {
    kadrix::QuavStreamRoutines::DecompressStream(cut, partial);
  } catch (const kadrix::ECorruptFile&) {
    return 0;
  }
  std::abort();  // a cut stream was accepted
}
