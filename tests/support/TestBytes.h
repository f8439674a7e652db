// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers the tests share: deterministic byte patterns and file I/O.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kadrix::test {

// Reproducible pseudo-random bytes (xorshift), the same on every machine.
std::vector<uint8_t> randomBytes(size_t n, uint32_t seed = 1);
// English-like text with repetition, for compression tests.
std::vector<uint8_t> textBytes(size_t n);
std::vector<uint8_t> readFile(const std::string& path);
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
// A copy of bytes, to compare.
inline std::vector<uint8_t> toVector(std::span<const uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }
// The same of bytes handed out as a span() (stored bytes) or copied out by
// toVector() (a data block, a memory stream).
template <typename Bytes>
requires requires(const Bytes& b) { b.span(); }
std::vector<uint8_t> toVector(const Bytes& bytes) { return toVector(bytes.span()); }
template <typename Bytes>
requires requires(const Bytes& b) { b.toVector(); }
std::vector<uint8_t> toVector(const Bytes& bytes) { return bytes.toVector(); }
// Parses "01 02 ff" (whitespace ignored) into bytes.
std::vector<uint8_t> hexBytes(const std::string& hex);

}  // namespace kadrix::test
