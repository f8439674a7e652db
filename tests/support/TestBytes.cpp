// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestBytes.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kadrix::test {

// The generator is xorshift32 with shifts 13, 17 and 5. A zero seed becomes 1, because a zero
// state would stay zero and give only zero bytes. Each output byte is the top eight bits of the
// state after one step, so the same seed and n always give the same bytes.
std::vector<uint8_t> randomBytes(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  uint32_t x = seed ? seed : 1;
  for (auto& b : v) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x >> 24);
  }
  return v;
}

// A linear congruential step picks each word from bits 16 and up of the state, indexed modulo the
// 18 entries. The fixed start of 12345 makes every call with the same n give the same text. The
// last word is cut short so the result is exactly n bytes.
std::vector<uint8_t> textBytes(size_t n) {
  static const char* words[] = {"the ",    "package ", "picture ", "of ",    "a ",      "window ",
                                "Kadrix ", "strip ",   "and ",     "file ",  "saved ",  "thumbnail ",
                                "is ",     "in ",      "to ",      "every ", "block. ", "\n"};
  std::vector<uint8_t> v;
  v.reserve(n);
  uint32_t x = 12345;
  while (v.size() < n) {
    x = x * 1103515245u + 12345u;
    const char* w = words[(x >> 16) % (sizeof(words) / sizeof(words[0]))];
    for (const char* p = w; *p && v.size() < n; ++p) v.push_back(static_cast<uint8_t>(*p));
  }
  return v;
}

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Open failures and write failures both show up in the stream state checked after the write, so
// either one throws.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Each two digits make one byte, high nibble first, so "ff 0A" gives 255, 10. Whitespace is
// skipped even between the two digits of a pair, so "0 1" gives 0x01. A single digit left over at
// the end is dropped.
std::vector<uint8_t> hexBytes(const std::string& hex) {
  std::vector<uint8_t> v;
  int hi = -1;
  for (char c : hex) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
    if (hi < 0) {
      hi = d;
    } else {
      v.push_back(static_cast<uint8_t>(hi * 16 + d));
      hi = -1;
    }
  }
  return v;
}

}  // namespace kadrix::test
