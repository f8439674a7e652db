// SPDX-License-Identifier: GPL-3.0-or-later
// ByteChainStream: a read-only stream over byte ranges that live elsewhere,
// read back to back as if they were one block.
//
// The container uses it to hand its entries block to the compressor or the
// cipher without first gathering a copy of every entry's bytes. The ranges
// must stay valid, and unchanged, while the stream is in use. Writing or
// resizing throws EWriteError.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Stream.h"

namespace kadrix {

class ByteChainStream final : public Stream {
 public:
  // Adds n bytes at data to the end of the chain (n <= 0 adds nothing).
  void append(const uint8_t* data, int64_t n);

  int64_t size() const override { return size_; }
  int64_t position() const override { return position_; }
  void seek(int64_t pos) override { position_ = pos < 0 ? 0 : pos; }
  int64_t read(void* buffer, int64_t n) override;
  void write(const void* buffer, int64_t n) override;
  void setSize(int64_t newSize) override;

  // Writes the whole chain to dest at dest's position, range by range.
  void writeTo(Stream& dest) const;

 private:
  struct Range {
    const uint8_t* data;
    int64_t start;  // offset of the range's first byte within the chain
    int64_t length;
  };

  std::vector<Range> ranges_;
  int64_t size_ = 0;
  int64_t position_ = 0;
};

}  // namespace kadrix
