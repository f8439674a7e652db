// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: telling a package file from any other file by its header, as
// kadrix-pak's create does before it replaces an existing file. Whatever the
// bytes, the answer comes without an exception (but lack of memory), the
// same every time, the file is only read, and nothing whose flag bytes a
// writer never writes is taken for a package.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/MemoryStream.h"
#include "store/PackageHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> file(data, data + size);
  kadrix::MemoryStream stream(file);
  try {
    const bool package = kadrix::PackageHeader::isPackageFile(stream);
    if (kadrix::PackageHeader::isPackageFile(stream) != package) std::abort();
    const bool writerFlags = size >= 2 && (data[0] == 0x20 || data[0] == 0x26) &&
                             (data[1] == 0x20 || data[1] == 0x2A || data[1] == 0x53);
    if (package && !writerFlags) std::abort();
  } catch (const std::bad_alloc&) {
  }
  if (stream.size() != static_cast<int64_t>(file.size()) || stream.bytes().size() != file.size() ||
      !std::equal(file.begin(), file.end(), stream.data()))
    std::abort();
  return 0;
}
