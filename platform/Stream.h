// SPDX-License-Identifier: GPL-3.0-or-later
// Byte streams: the abstraction every file format in Kadrix is read and
// written through.
//
// A stream has a size and a position. read() may return fewer bytes than asked
// (at the end); readBuffer() is the counted read and throws EReadError when the
// bytes are not there. write() always writes everything or throws. copyFrom()
// appends bytes read from another stream at that stream's position; a count of
// 0 means "the other stream's whole content, from its start".
#pragma once

#include <cstddef>
#include <cstdint>

namespace kadrix {

class Stream {
 public:
  virtual ~Stream() = default;
  Stream() = default;
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  virtual int64_t size() const = 0;
  virtual int64_t position() const = 0;
  // Positions past the end are allowed; a later write fills the gap with zeros.
  virtual void seek(int64_t pos) = 0;
  // Reads up to n bytes at the position; returns how many were read.
  virtual int64_t read(void* buffer, int64_t n) = 0;
  // Writes n bytes at the position, growing the stream as needed. Throws EWriteError.
  virtual void write(const void* buffer, int64_t n) = 0;
  // Truncates or extends (with zeros). The position is clamped to the new size.
  virtual void setSize(int64_t newSize) = 0;

  // Counted read: exactly n bytes or EReadError (the position then is undefined).
  void readBuffer(void* buffer, int64_t n);
  // Copies count bytes from src at src's position to this stream's position.
  // count == 0 copies all of src from its start. Throws EReadError when src
  // holds fewer bytes. Returns the number of bytes copied.
  int64_t copyFrom(Stream& src, int64_t count);

  int64_t remaining() const { return size() - position(); }

  // Little-endian helpers. The read ones are counted reads.
  uint8_t readU8();
  uint16_t readU16();
  int32_t readI32();
  void writeU8(uint8_t v);
  void writeU16(uint16_t v);
  void writeI32(int32_t v);

 protected:
  // A stream that can hand out its bytes without copying returns them here.
  virtual const uint8_t* contiguousData() const { return nullptr; }
};

}  // namespace kadrix
