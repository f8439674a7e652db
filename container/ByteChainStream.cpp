// SPDX-License-Identifier: GPL-3.0-or-later
#include "container/ByteChainStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/Exceptions.h"

namespace kadrix {

void ByteChainStream::append(const uint8_t* data, int64_t n) {
  if (n <= 0) return;
  // Each range stores its data pointer and its start, which is the chain size before it. Because
  // empty ranges are dropped, starts rise strictly, so read can binary-search them.
  ranges_.push_back({data, size_, n});
  size_ += n;
}

int64_t ByteChainStream::read(void* buffer, int64_t n) {
  if (n <= 0 || position_ >= size_) return 0;
  // The last range starting at or before the position holds it.
  auto it = std::upper_bound(ranges_.begin(), ranges_.end(), position_,
                             [](int64_t pos, const Range& r) { return pos < r.start; });
  // upper_bound finds the first range starting after the position. The first start is 0, so
  // stepping back lands on the range holding it. For example, with lengths 4 and 6 (starts 0 and
  // 4), position 5 gives the second range at offset 1.
  --it;
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  for (; it != ranges_.end() && done < n; ++it) {
    // Only the first range has a nonzero offset; after it, position_ equals each next range's
    // start.
    const int64_t offset = position_ - it->start;
    const int64_t count = std::min(n - done, it->length - offset);
    std::memcpy(out + done, it->data + offset, static_cast<size_t>(count));
    done += count;
    position_ += count;
  }
  return done;
}

void ByteChainStream::write(const void*, int64_t) { throw EWriteError({}, EBADF); }

void ByteChainStream::setSize(int64_t) { throw EWriteError({}, EBADF); }

void ByteChainStream::writeTo(Stream& dest) const {
  for (const Range& r : ranges_) dest.write(r.data, r.length);
}

}  // namespace kadrix
