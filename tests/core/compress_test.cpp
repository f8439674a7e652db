// SPDX-License-Identifier: GPL-3.0-or-later
// The compressor's output is part of the file format: these tests pin the
// worked sizes and check that everything it writes decodes back.
#include "container/ECorruptFile.h"
#include "container/QuavStreamRoutines.h"
#include "platform/Exceptions.h"
#include "platform/MemoryStream.h"
#include "support/TestBytes.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace kadrix {
namespace {

using QuavStreamRoutines::CompressStream;
using QuavStreamRoutines::DecompressStream;

std::vector<uint8_t> compress(const std::vector<uint8_t>& in) {
  MemoryStream src(in), dst;
  CompressStream(src, dst);
  EXPECT_EQ(src.position(), src.size());
  return dst.toVector();
}

std::vector<uint8_t> decompress(const std::vector<uint8_t>& in) {
  MemoryStream src(in), dst;
  DecompressStream(src, dst);
  return dst.toVector();
}

TEST(CompressStream, WorkedSizes) {
  // Empty: size 0, then one block (item count 0, every code in the
  // single-symbol form with symbol 0) padded to 7 bytes.
  EXPECT_EQ(compress({}), test::hexBytes("00000000 00000000000000"));
  for (size_t n : {1, 2, 3}) EXPECT_EQ(compress(std::vector<uint8_t>(n, 'q')).size(), 11u) << n;
  // 1000 equal bytes: a literal, three matches of 256 and one of 231, all at
  // distance value 0.
  const auto thousand = compress(std::vector<uint8_t>(1000, 0x5A));
  EXPECT_EQ(thousand.size(), 17u);
  EXPECT_EQ(std::vector<uint8_t>(thousand.begin(), thousand.begin() + 4), test::hexBytes("e8030000"));
}

TEST(CompressStream, SingleByteStreamCarriesTheByteAsTheOneSymbol) {
  // 0000000000000001 item count | 00000 00000 000000000 single-symbol form of
  // the code-length and literal codes | 001000001 the symbol | 0000 0000 the
  // distance code's single symbol 0 | zero padding.
  EXPECT_EQ(compress({0x41}), test::hexBytes("01000000 0001 0000 0410 00"));
}

TEST(CompressStream, LeavesSourceAtItsEndAndWritesAtDestPosition) {
  MemoryStream src(test::textBytes(5000)), dst;
  src.seek(1000);
  dst.write("xy", 2);
  CompressStream(src, dst);
  EXPECT_EQ(src.position(), 5000);
  EXPECT_EQ(dst.position(), dst.size());
  EXPECT_EQ(dst.data()[0], 'x');
  EXPECT_EQ(dst.data()[2] | (dst.data()[3] << 8), 4000);  // size of what was left to read
}

struct RoundTripCase {
  std::string name;
  std::vector<uint8_t> data;
};

std::vector<RoundTripCase> roundTripCases() {
  std::vector<RoundTripCase> cases = {
      {"empty", {}},
      {"one_byte", {0x00}},
      {"text_100k", test::textBytes(100000)},
      {"random_70k_several_blocks", test::randomBytes(70000, 7)},
      {"long_run_300k", std::vector<uint8_t>(300000, 0xEE)},
  };
  // Sizes around the slide points: 8192, 8448 (the first read), 16384 and 65536.
  for (size_t n : {8191, 8192, 8193, 8447, 8448, 8449, 16383, 16384, 16385, 16640, 65535, 65536, 65537}) {
    auto mixed = test::textBytes(n);
    for (size_t i = 0; i < n; i += 97) mixed[i] = static_cast<uint8_t>(i);
    cases.push_back({"mixed_" + std::to_string(n), mixed});
  }
  // Runs broken by single random bytes, and short repeats at distance 8191/8192.
  auto runs = test::randomBytes(40000, 3);
  for (size_t i = 0; i < runs.size(); ++i)
    if ((i / 700) % 2) runs[i] = 'r';
  cases.push_back({"runs_and_noise", runs});
  auto far = test::randomBytes(30000, 9);
  for (size_t i = 8192; i < far.size(); i += 3) far[i] = far[i - 8192];
  cases.push_back({"repeats_at_window_edge", far});
  return cases;
}

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class CompressRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(CompressRoundTrip, DecodesBackToTheSource) {
  const auto& data = GetParam().data;
  const auto packed = compress(data);
  EXPECT_EQ(decompress(packed), data);
  EXPECT_EQ(compress(data), packed) << "output must depend on the input alone";

  // Decoding into the destination's own block gives the same bytes; what the
  // destination held before is replaced.
  MemoryStream src(packed), into(std::vector<uint8_t>{1, 2, 3});
  QuavStreamRoutines::DecompressInto(src, into);
  EXPECT_EQ(into.toVector(), data);
  EXPECT_EQ(into.position(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sources, CompressRoundTrip, ::testing::ValuesIn(roundTripCases()),
                         [](const auto& info) { return info.param.name; });

TEST(CompressStream, EveryCutOfItsStreamIsRefused) {
  // The encoder pads only the last byte, and the decoder consumes every bit
  // before the padding, so a stream cut anywhere in its body needs bits past
  // the end and is refused, however plausible the bits before the cut.
  // (Together with the round trips above: nothing whole is refused, nothing
  // cut is accepted.) Long streams are cut at a stride and at each of their
  // last bytes.
  auto mixed = test::textBytes(3000);
  for (size_t i = 0; i < mixed.size(); i += 97) mixed[i] = static_cast<uint8_t>(i);
  const std::pair<const char*, std::vector<uint8_t>> sources[] = {
      {"one byte", {0x41}},
      {"1000 equal bytes", std::vector<uint8_t>(1000, 0x5A)},
      {"mixed text", mixed},
      {"random, several blocks", test::randomBytes(70000, 7)},
  };
  for (const auto& [name, data] : sources) {
    SCOPED_TRACE(name);
    const auto packed = compress(data);
    const size_t stride = packed.size() > 4096 ? 61 : 1;
    for (size_t length = 4; length < packed.size(); length += length + 32 < packed.size() ? stride : 1) {
      const std::vector<uint8_t> cut(packed.begin(), packed.begin() + static_cast<ptrdiff_t>(length));
      EXPECT_THROW(decompress(cut), ECorruptFile) << "cut to " << length << " of " << packed.size();
      MemoryStream source(cut), into;
      EXPECT_THROW(QuavStreamRoutines::DecompressInto(source, into), ECorruptFile) << "cut to " << length;
    }
  }
}

TEST(CompressStream, InputLargerThanTheSizeFieldIsRefusedBeforeWriting) {
  // The bytes are never read: the block only reserves address space.
  MemoryStream huge;
  huge.extend(int64_t{INT32_MAX} + 1);
  MemoryStream dst;
  EXPECT_THROW(CompressStream(huge, dst), ETooLarge);
  EXPECT_EQ(dst.size(), 0);
}

TEST(CompressStream, RandomDataGrowsOnlySlightly) {
  const auto data = test::randomBytes(200000, 5);
  const auto packed = compress(data);
  EXPECT_LT(packed.size(), data.size() + data.size() / 50);
  EXPECT_GT(packed.size(), data.size());
}

}  // namespace
}  // namespace kadrix
