// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Stream.h"

#include "platform/Endian.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <vector>

namespace kadrix {

void Stream::readBuffer(void* buffer, int64_t n) {
  if (n <= 0) return;
  // A short read throws, and a zero or negative n reads nothing.
  if (read(buffer, n) != n) throw EReadError();
}

int64_t Stream::copyFrom(Stream& src, int64_t count) {
  // Count 0 rewinds src and takes its whole size; an empty src then returns 0 without writing.
  if (count == 0) {
    src.seek(0);
    count = src.size();
  }
  if (count <= 0) return 0;
  // Checked before anything is written, so a short source leaves this stream unchanged.
  if (src.remaining() < count) throw EReadError();

  // The direct path reads src's bytes in place and then advances src's position by the same amount
  // the chunked reads would.
  if (const uint8_t* direct = src.contiguousData()) {
    write(direct + src.position(), count);
    src.seek(src.position() + count);
    return count;
  }
  constexpr int64_t kChunk = 1 << 20;
  // The buffer is min(count, 1 MiB): 3 MiB copies in three passes, while a 100-byte copy allocates
  // only 100 bytes.
  std::vector<uint8_t> chunk(static_cast<size_t>(std::min(count, kChunk)));
  for (int64_t left = count; left > 0;) {
    const int64_t n = std::min<int64_t>(left, static_cast<int64_t>(chunk.size()));
    src.readBuffer(chunk.data(), n);
    write(chunk.data(), n);
    left -= n;
  }
  return count;
}

uint8_t Stream::readU8() {
  uint8_t b;
  readBuffer(&b, 1);
  return b;
}

uint16_t Stream::readU16() {
  uint8_t b[2];
  readBuffer(b, 2);
  // First byte is the low one: bytes 0x34, 0x12 give 0x1234.
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

int32_t Stream::readI32() {
  uint8_t b[4];
  readBuffer(b, 4);
  return loadI32_le(b);
}

void Stream::writeU8(uint8_t v) { write(&v, 1); }

void Stream::writeU16(uint16_t v) {
  const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  write(b, 2);
}

void Stream::writeI32(int32_t v) {
  uint8_t b[4];
  storeI32_le(b, v);
  write(b, 4);
}

}  // namespace kadrix
