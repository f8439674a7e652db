// SPDX-License-Identifier: GPL-3.0-or-later
// BitWriter: builds a bit stream by hand, most significant bit first, bytes
// filled from bit 7 down to bit 0, the last byte padded with zero bits. Tests
// use it to write streams field by field, including ones no encoder writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kadrix::test {

class BitWriter {
 public:
  // Appends the n (0..32) low bits of value, its most significant bit first.
  BitWriter& put(int n, uint32_t value) {
    for (int i = n - 1; i >= 0; --i) putBit((value >> i) & 1);
    return *this;
  }
  // Appends n one-bits.
  BitWriter& ones(int n) {
    for (int i = 0; i < n; ++i) putBit(1);
    return *this;
  }
  // The bytes written so far; a partly filled last byte is padded with zeros.
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  size_t bitCount() const { return bitCount_; }

 private:
  void putBit(uint32_t bit) {
    if (bitCount_ % 8 == 0) bytes_.push_back(0);
    if (bit) bytes_.back() |= static_cast<uint8_t>(0x80 >> (bitCount_ % 8));
    ++bitCount_;
  }

  std::vector<uint8_t> bytes_;
  size_t bitCount_ = 0;
};

}  // namespace kadrix::test
