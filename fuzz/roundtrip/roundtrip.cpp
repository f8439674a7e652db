// Fuzz target: every input survives compression and decompression unchanged.
#include "container/QuavStreamRoutines.h"
#include "platform/MemoryStream.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kadrix::MemoryStream source({data, size});
  kadrix::MemoryStream compressed;
  kadrix::QuavStreamRoutines::CompressStream(source, compressed);
  compressed.seek(0);
  kadrix::MemoryStream restored;
  kadrix::QuavStreamRoutines::DecompressStream(compressed, restored);
  if (restored.size() != static_cast<int64_t>(size)) std::abort();
  if (size > 0 && std::memcmp(restored.data(), data, size) != 0) std::abort();
  return 0;
}
