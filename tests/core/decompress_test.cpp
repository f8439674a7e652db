// SPDX-License-Identifier: GPL-3.0-or-later
// DecompressStream on hand-built streams: every field is written with a
// BitWriter and commented, so each test shows the bits it depends on.
#include "container/ECorruptFile.h"
#include "container/QuavStreamRoutines.h"
#include "platform/MemoryStream.h"
#include "support/BitWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kadrix {
namespace {

using QuavStreamRoutines::DecompressStream;
using test::BitWriter;
using Bytes = std::vector<uint8_t>;

// The 4-byte little-endian uncompressed size, then the body.
Bytes withSize(int32_t size, const Bytes& body) {
  const auto u = static_cast<uint32_t>(size);
  Bytes out = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
               static_cast<uint8_t>(u >> 24)};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes decompress(const Bytes& compressed) {
  MemoryStream source(compressed);
  MemoryStream dest;
  DecompressStream(source, dest);
  return dest.toVector();
}

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

void expectCorrupt(const Bytes& compressed) {
  try {
    decompress(compressed);
    ADD_FAILURE() << "no error";
  } catch (const ECorruptFile& e) {
    EXPECT_STREQ(e.what(), "Compressed file is corrupt");
    EXPECT_EQ(e.layer(), CorruptLayer::Codec);
  }
}

// A block whose three codes are all sent in the single-symbol form: its items
// take no bits at all (only the extra bits of a distance of class 2 or more).
void putSingleSymbolHeader(BitWriter& w, uint32_t items, uint32_t literal, uint32_t distance) {
  w.put(16, items);              // item count
  w.put(5, 0).put(5, 0);         // code-length code: single symbol 0
  w.put(9, 0).put(9, literal);   // literal/length code: single symbol
  w.put(4, 0).put(4, distance);  // distance code: single symbol
}

// A block header with small count-form codes that the tests below share.
//   code-length code: symbol 2 (long zero run) 1 bit "0", symbols 4 and 5
//     (lengths 2 and 3) 2 bits "10" and "11".
//   literal/length code, 3 bits each, in symbol order:
//     'a' 000, 'b' 001, 'c' 010, 'd' 011, 'z' 100,
//     256 (match of 3) 101, 257 (match of 4) 110, 509 (match of 256) 111.
//   distance code, 2 bits each: class 0 "00", class 2 "01", class 3 "10",
//     class 13 "11".
// The alterations change one length so that a code is no longer a complete
// prefix code.
struct Alteration {
  int codeLengthOfSymbol5 = 2;  // in the code-length code
  int literalLengthOfD = 3;     // 2 over-fills the literal/length code
  int distanceLengthOfClass13 = 2;
};

void putSharedHeader(BitWriter& w, uint32_t items, Alteration alt = {}) {
  w.put(16, items);  // item count
  // Code-length code: count 6, lengths 0 0 1, zero field 1 (symbol 3 is 0),
  // then symbols 4 and 5.
  w.put(5, 6);
  w.put(3, 0).put(3, 0).put(3, 1);
  w.put(2, 1);
  w.put(3, 2).put(3, static_cast<uint32_t>(alt.codeLengthOfSymbol5));
  // Literal/length lengths: count 510, then code-length symbols.
  w.put(9, 510);
  w.put(1, 0).put(9, 97 - 20);                  // symbol 2: 97 zeros (0..96)
  w.put(2, 3).put(2, 3).put(2, 3);              // 'a' 'b' 'c': length 3 (symbol 5)
  w.put(2, alt.literalLengthOfD == 3 ? 3 : 2);  // 'd': length 3, or 2 (symbol 4)
  w.put(1, 0).put(9, 21 - 20);                  // 21 zeros (101..121)
  w.put(2, 3);                                  // 'z'
  w.put(1, 0).put(9, 133 - 20);                 // 133 zeros (123..255)
  w.put(2, 3).put(2, 3);                        // 256, 257
  w.put(1, 0).put(9, 251 - 20);                 // 251 zeros (258..508)
  w.put(2, 3);                                  // 509
  // Distance code: count 14, lengths 2 0 2 2, nine zeros, then class 13.
  w.put(4, 14);
  w.put(3, 2).put(3, 0).put(3, 2).put(3, 2);
  for (int i = 4; i < 13; ++i) w.put(3, 0);
  w.put(3, static_cast<uint32_t>(alt.distanceLengthOfClass13));
}

// Items in the shared codes.
void putLiteral(BitWriter& w, char c) {
  const std::string order = "abcdz";
  w.put(3, static_cast<uint32_t>(order.find(c)));
}

// A match of length 3, 4 or 256 with distance value d (copy from d + 1 back).
void putMatch(BitWriter& w, int length, uint32_t d) {
  w.put(3, length == 3 ? 5 : length == 4 ? 6 : 7);
  if (d == 0) {
    w.put(2, 0);
  } else if (d < 4) {
    w.put(2, 1).put(1, d - 2);  // class 2: 2 + 1 bit
  } else if (d < 8) {
    w.put(2, 2).put(2, d - 4);  // class 3: 4 + 2 bits
  } else {
    w.put(2, 3).put(12, d - 4096);  // class 13: 4096 + 12 bits
  }
}

// What a match produces, byte by byte: a copy from d + 1 bytes back, with
// zeros before the first byte.
void appendMatch(Bytes& out, int length, int d) {
  for (int i = 0; i < length; ++i) {
    const auto from = static_cast<int64_t>(out.size()) - d - 1;
    out.push_back(from < 0 ? 0 : out[static_cast<size_t>(from)]);
  }
}

TEST(Decompress, StoredSizeOfZeroOrBelowProducesNothing) {
  const Bytes garbage(16, 0xFF);  // would be a corrupt header if it were read
  for (const Bytes& stream :
       {withSize(0, {}), withSize(0, garbage), withSize(-1, garbage), withSize(INT32_MIN, garbage)}) {
    EXPECT_TRUE(decompress(stream).empty());
  }
}

TEST(Decompress, ReadsAtSourcePositionAndWritesAtDestPosition) {
  BitWriter w;
  putSingleSymbolHeader(w, 3, 'k', 0);
  Bytes source = bytesOf("xyz");
  const Bytes stream = withSize(3, w.bytes());
  source.insert(source.end(), stream.begin(), stream.end());

  MemoryStream src(source);
  src.seek(3);
  MemoryStream dest(bytesOf("12345"));
  dest.seek(2);
  DecompressStream(src, dest);
  EXPECT_EQ(dest.toVector(), bytesOf("12kkk"));
  EXPECT_EQ(dest.position(), 5);
}

TEST(Decompress, SingleSymbolCodesConsumeNoBits) {
  // Three blocks back to back. Had the items of the first two taken any bits,
  // the next header would be read out of place.
  BitWriter w;
  putSingleSymbolHeader(w, 3, 'A', 0);  // AAA
  putSingleSymbolHeader(w, 2, 'B', 0);  // BB
  // One match of length 4 (symbol 257); distance class 2 reads its one extra
  // bit: d = 2 + 1 = 3, so the copy starts 4 bytes back.
  putSingleSymbolHeader(w, 1, 257, 2);
  w.put(1, 1);
  EXPECT_EQ(decompress(withSize(9, w.bytes())), bytesOf("AAABBAABB"));
}

TEST(Decompress, ItemCountOfZeroStandsFor65536Items) {
  // The 16-bit item count is taken before it is counted down, so 0 wraps.
  BitWriter w;
  putSingleSymbolHeader(w, 0, 509, 0);  // 65536 matches of 256 bytes
  putSingleSymbolHeader(w, 1, 'A', 0);
  const int32_t size = 65536 * 256 + 1;
  const Bytes out = decompress(withSize(size, w.bytes()));
  ASSERT_EQ(out.size(), static_cast<size_t>(size));
  EXPECT_EQ(out.back(), 'A');
  EXPECT_EQ(std::count(out.begin(), out.end(), 0), size - 1);  // copies from before the first byte
}

TEST(Decompress, MatchesCopyFromTheirDistance) {
  struct Case {
    const char* name;
    std::function<void(BitWriter&)> items;
    int itemCount;
    std::string expected;
  };
  const Case cases[] = {
      {"distance value 0 repeats the last byte",
       [](BitWriter& w) { putLiteral(w, 'a'), putLiteral(w, 'b'), putMatch(w, 4, 0); }, 3, "abbbbb"},
      {"an overlapping match repeats its own output",
       [](BitWriter& w) { putLiteral(w, 'a'), putLiteral(w, 'b'), putLiteral(w, 'c'), putMatch(w, 4, 2); }, 4,
       "abcabca"},
      {"a match before the first byte copies zeros",
       [](BitWriter& w) { putLiteral(w, 'a'), putMatch(w, 3, 8191), putLiteral(w, 'z'); }, 3,
       std::string("a\0\0\0z", 5)},
      {"distance of class 3 with its two extra bits",
       [](BitWriter& w) {
         for (char c : std::string("abcdzabc")) putLiteral(w, c);
         putMatch(w, 4, 5);
       },
       9, "abcdzabccdza"},
  };
  for (const Case& c : cases) {
    BitWriter w;
    putSharedHeader(w, static_cast<uint32_t>(c.itemCount));
    c.items(w);
    EXPECT_EQ(decompress(withSize(static_cast<int32_t>(c.expected.size()), w.bytes())), bytesOf(c.expected))
        << c.name;
  }
}

TEST(Decompress, CodesLongerThanTheFirstLevelTableWalkTheTree) {
  // Code lengths 1 to 16: the literal codes of 13 to 16 bits and the distance
  // codes of 9 to 13 bits lie past the first-level tables (12 and 8 bits).
  BitWriter w;
  w.put(16, 22);  // item count: 18 literals, 3 matches, 1 literal
  // Code-length code: count 19; symbols 2..16 have length 4 (3 bits "100"),
  // 17 and 18 length 5 ("101"); zero field 0 after the third.
  // Codes: symbol s of 2..16 is s - 2 in 4 bits, 17 is 11110, 18 is 11111.
  w.put(5, 19).put(3, 0).put(3, 0).put(3, 4).put(2, 0);
  for (int s = 3; s <= 16; ++s) w.put(3, 4);
  w.put(3, 5).put(3, 5);
  const auto lengthSymbol = [&w](int s) {
    s <= 16 ? w.put(4, static_cast<uint32_t>(s - 2)) : w.put(5, 30 + s - 17);
  };
  // Literal/length lengths: 'a' + i has length i + 1 (i = 0..15), 509 has 16.
  w.put(9, 510);
  lengthSymbol(2), w.put(9, 97 - 20);                // 97 zeros
  for (int i = 0; i < 16; ++i) lengthSymbol(i + 3);  // lengths 1..16
  lengthSymbol(2), w.put(9, 396 - 20);               // 396 zeros (113..508)
  lengthSymbol(18);                                  // 509: length 16
  // Distance code: count 14; class k of 0..12 has length k + 1, class 13 has
  // 13. Lengths of 7 or more are L - 4 one-bits and a zero-bit.
  w.put(4, 14);
  for (int k = 0; k < 14; ++k) {
    const int len = k < 13 ? k + 1 : 13;
    len <= 6 ? w.put(3, static_cast<uint32_t>(len)) : w.ones(len - 4).put(1, 0);
  }
  // Canonical codes: 'a' + i is i one-bits and a zero (i = 0..15), 509 is
  // sixteen one-bits; class k below 13 is k one-bits and a zero, class 13 is
  // thirteen one-bits.
  Bytes expected;
  const auto literal = [&](int i) {
    w.ones(i).put(1, 0);
    expected.push_back(static_cast<uint8_t>('a' + i));
  };
  const auto match256 = [&](int k, uint32_t extra) {
    w.ones(16);
    k < 13 ? w.ones(k).put(1, 0) : w.ones(13);
    int d = 0;
    if (k >= 1) {
      w.put(k - 1, extra);
      d = (1 << (k - 1)) + static_cast<int>(extra);
    }
    appendMatch(expected, 256, d);
  };
  for (int i = 0; i < 16; ++i) literal(i);
  literal(15), literal(12);
  match256(13, 4095);  // d = 8191
  match256(12, 5);     // d = 2053
  match256(0, 0);      // d = 0
  literal(0);
  EXPECT_EQ(decompress(withSize(static_cast<int32_t>(expected.size()), w.bytes())), expected);
}

// "abcd", 32 matches of 256 at distance 4 (the 32nd crosses the first 8192-byte
// chunk), 'z', then a match of 256 reaching 8192 bytes back into the first
// chunk. Returns the stream body; expected receives the bytes it stands for.
BitWriter chunkCrossingBlock(Bytes& expected) {
  BitWriter w;
  putSharedHeader(w, 4 + 32 + 1 + 1);
  for (char c : std::string("abcd")) putLiteral(w, c), expected.push_back(static_cast<uint8_t>(c));
  for (int i = 0; i < 32; ++i) putMatch(w, 256, 3), appendMatch(expected, 256, 3);
  putLiteral(w, 'z'), expected.push_back('z');
  putMatch(w, 256, 8191), appendMatch(expected, 256, 8191);
  return w;
}

TEST(Decompress, MatchContinuesAcrossChunkBoundary) {
  Bytes expected;
  const BitWriter w = chunkCrossingBlock(expected);
  ASSERT_GT(expected.size(), 8192u);
  EXPECT_EQ(decompress(withSize(static_cast<int32_t>(expected.size()), w.bytes())), expected);
}

TEST(Decompress, ErrorKeepsTheChunksWrittenBefore) {
  Bytes expected;
  BitWriter w = chunkCrossingBlock(expected);
  w.put(16, 1).put(5, 31);  // next block: code-length count 31 > 19
  MemoryStream source(withSize(3 * 8192, w.bytes()));
  MemoryStream dest;
  EXPECT_THROW(DecompressStream(source, dest), ECorruptFile);
  expected.resize(8192);
  EXPECT_EQ(dest.toVector(), expected);
}

TEST(Decompress, AlteredCodeLengthsAreRejected) {
  for (const Alteration alt : {Alteration{.codeLengthOfSymbol5 = 3}, Alteration{.codeLengthOfSymbol5 = 1},
                               Alteration{.literalLengthOfD = 2}, Alteration{.distanceLengthOfClass13 = 3}}) {
    BitWriter w;
    putSharedHeader(w, 1, alt);
    putLiteral(w, 'a');
    expectCorrupt(withSize(1, w.bytes()));
  }
}

TEST(Decompress, HostileFieldsAreRejected) {
  struct Case {
    const char* name;
    std::function<void(BitWriter&)> body;
  };
  const Case cases[] = {
      {"code-length count above 19", [](BitWriter& w) { w.put(16, 1).put(5, 20); }},
      {"code-length single symbol outside the code", [](BitWriter& w) { w.put(16, 1).put(5, 0).put(5, 19); }},
      {"code length 17 (a run of ten one-bits after 111)",
       [](BitWriter& w) {
         w.put(16, 1).put(5, 3).put(3, 7).ones(10).put(1, 0).put(3, 1).put(3, 1).put(2, 0);
       }},
      {"literal/length count above 510", [](BitWriter& w) { w.put(16, 1).put(5, 0).put(5, 3).put(9, 511); }},
      {"literal/length single symbol outside the code",
       [](BitWriter& w) { w.put(16, 1).put(5, 0).put(5, 0).put(9, 0).put(9, 510); }},
      {"run of zero lengths past symbol 509",
       // Code-length code: symbol 2 (long zero run) "0", symbol 3 (length 1)
       // "1". Literal/length lengths: 1, 1, then 509 zeros, one too many;
       // without that run's overshoot the code would be complete.
       [](BitWriter& w) {
         w.put(16, 1).put(5, 4).put(3, 0).put(3, 0).put(3, 1).put(2, 0).put(3, 1);
         w.put(9, 510).put(1, 1).put(1, 1).put(1, 0).put(9, 509 - 20);
       }},
      {"distance count above 14",
       [](BitWriter& w) { w.put(16, 1).put(5, 0).put(5, 0).put(9, 0).put(9, 'a').put(4, 15); }},
      {"distance single symbol outside the code",
       [](BitWriter& w) { w.put(16, 1).put(5, 0).put(5, 0).put(9, 0).put(9, 'a').put(4, 0).put(4, 14); }},
      {"distance length 17",
       [](BitWriter& w) {
         w.put(16, 1).put(5, 0).put(5, 0).put(9, 0).put(9, 'a').put(4, 2).put(3, 1).put(3, 7).ones(10).put(1,
                                                                                                           0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitWriter w;
    c.body(w);
    expectCorrupt(withSize(1, w.bytes()));
  }
}

TEST(Decompress, ShortHeaderOrImpossibleSizeIsRejected) {
  BitWriter w;
  putSingleSymbolHeader(w, 1, 'a', 0);
  for (const Bytes& stream : {Bytes{}, Bytes{1}, Bytes{1, 0, 0},
                              // 2 GiB stated for a 7-byte body: no stream of
                              // this format holds that much in so few bits
                              withSize(INT32_MAX, w.bytes())}) {
    expectCorrupt(stream);
  }
}

TEST(Decompress, TrailingBytesAreNeverInterpreted) {
  // Two streams that end exactly where their items end, each followed by bytes
  // that would be a corrupt block header if they were read.
  BitWriter shared;
  putSharedHeader(shared, 3);
  putLiteral(shared, 'a'), putLiteral(shared, 'b'), putMatch(shared, 4, 0);
  BitWriter single;
  putSingleSymbolHeader(single, 2, 'q', 0);
  for (const auto& [body, expected] :
       {std::pair{shared.bytes(), bytesOf("abbbbb")}, std::pair{single.bytes(), bytesOf("qq")}}) {
    Bytes stream = withSize(static_cast<int32_t>(expected.size()), body);
    EXPECT_EQ(decompress(stream), expected);
    stream.insert(stream.end(), 32, 0xFF);
    EXPECT_EQ(decompress(stream), expected);
  }
}

TEST(Decompress, BodyThatRunsOutIsRefused) {
  // The body must hold every bit that decoding consumes: bits of the last
  // byte's padding count as the body's, bits past the last byte do not.
  // Literals in the shared codes take 3 bits; the header is padded with them
  // until the items end exactly at a byte boundary.
  BitWriter exact;
  putSharedHeader(exact, 64);
  std::string exactText;
  while (exactText.empty() || exact.bitCount() % 8 != 0) putLiteral(exact, 'b'), exactText += 'b';
  ASSERT_LE(exactText.size(), 8u);
  // The same items and one more, leaving 5 bits of padding.
  BitWriter padded = exact;
  putLiteral(padded, 'c');
  ASSERT_EQ(padded.bitCount() % 8, 3u);
  // A match whose 12 extra distance bits end the body.
  BitWriter far;
  putSharedHeader(far, 2);
  putLiteral(far, 'a'), putMatch(far, 256, 4096 + 0xABC);
  Bytes farExpected = bytesOf("a");
  appendMatch(farExpected, 256, 4096 + 0xABC);
  // Three items that take no bits, after a 43-bit header.
  BitWriter single;
  putSingleSymbolHeader(single, 3, 'k', 0);

  const auto cut = [](const BitWriter& w, size_t dropBytes) {
    Bytes b = w.bytes();
    b.resize(b.size() - dropBytes);
    return b;
  };
  const auto bytes = [](const std::string& s) { return bytesOf(s); };
  const Bytes refused;  // stands for ECorruptFile
  struct Case {
    const char* name;
    Bytes body;
    std::string stated;  // the output the stated size asks for
    Bytes expected;
  };
  const Case cases[] = {
      {"items end exactly at the last byte", exact.bytes(), exactText, bytes(exactText)},
      {"one item more than the body holds", exact.bytes(), exactText + "a", refused},
      {"last byte cut off", cut(exact, 1), exactText, refused},
      {"an item read from the last byte's padding is inside the body", padded.bytes(), exactText + "ca",
       bytes(exactText + "ca")},
      {"two items read from the padding: the second passes the end", padded.bytes(), exactText + "caa",
       refused},
      {"cut inside the block header", cut(exact, exact.bytes().size() - 3), exactText, refused},
      {"no body at all", {}, "xxxxx", refused},
      {"match with all its distance bits", far.bytes(), std::string(farExpected.size(), '?'), farExpected},
      {"match missing the last byte of its distance bits", cut(far, 1), std::string(farExpected.size(), '?'),
       refused},
      {"items that take no bits after a header in the body", single.bytes(), "kkk", bytes("kkk")},
      {"a fourth item would need a new header past the end", single.bytes(), "kkkk", refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes stream = withSize(static_cast<int32_t>(c.stated.size()), c.body);
    if (c.expected.empty()) {
      expectCorrupt(stream);
    } else {
      EXPECT_EQ(decompress(stream), c.expected);
    }
  }
}

TEST(Decompress, StatedSizeBeyondTheBodyIsRefusedWithinAChunk) {
  // A size field altered upwards (here by 64 MiB) must not make the decoder
  // run on through zero bits: it stops at the first chunk that needs bits past
  // the body, so the destination never holds more than one chunk beyond what
  // the body produced.
  Bytes expected;
  const BitWriter w = chunkCrossingBlock(expected);
  MemoryStream source(withSize(static_cast<int32_t>(expected.size()) + (64 << 20), w.bytes()));
  MemoryStream dest;
  EXPECT_THROW(DecompressStream(source, dest), ECorruptFile);
  EXPECT_LE(dest.size(), static_cast<int64_t>(expected.size()) + 8192);
}

}  // namespace
}  // namespace kadrix
