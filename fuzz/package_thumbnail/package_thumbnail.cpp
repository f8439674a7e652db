// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the file managers' thumbnail of a package file made from
// hostile bytes, as kadrix-pak thumbnail makes it. Whatever the bytes, the
// work ends with an outcome (never an exception but lack of memory), a made
// thumbnail fits the size asked for, and the input is never written. The
// first byte of the input chooses the size, the rest is the file.
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/MemoryStream.h"
#include "store/PackageThumbnail.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int wanted = 1 + data[0] % 96;
  const std::vector<uint8_t> file(data + 1, data + size);
  kadrix::MemoryStream stream(file);
  try {
    const kadrix::PackageThumbnail made = kadrix::thumbnailOfPackage(stream, wanted);
    if (made.outcome == kadrix::PackageThumbnail::Outcome::Made) {
      if (made.image.isNull() || made.image.width() > wanted || made.image.height() > wanted) std::abort();
    } else if (!made.image.isNull()) {
      std::abort();
    }
  } catch (const std::bad_alloc&) {
  }
  // Read only.
  if (stream.size() != static_cast<int64_t>(file.size())) std::abort();
  return 0;
}
