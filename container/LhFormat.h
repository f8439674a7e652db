// SPDX-License-Identifier: GPL-3.0-or-later
// Constants of the compressed stream format, shared by the encoder and the
// decoder, and the canonical code assignment both sides follow. The format
// itself is described in docs/FORMAT.md ("Compressed stream").
#pragma once

#include <cstdint>

namespace kadrix::lh {

inline constexpr int kWindowSize = 8192;  // largest match distance
inline constexpr int kMinMatch = 3;
inline constexpr int kMaxMatch = 256;
inline constexpr int kLiteralSymbols = 510;  // 0..255 literals, 256..509 lengths 3..256
inline constexpr int kDistanceSymbols = 14;  // bit length 0..13 of the distance value
inline constexpr int kCodeLengthSymbols = 19;
inline constexpr int kMaxCodeLength = 16;
inline constexpr int kLiteralCountBits = 9;
inline constexpr int kCodeLengthCountBits = 5;
inline constexpr int kDistanceCountBits = 4;
inline constexpr int kLiteralTableBits = 12;  // first-level decode table of the literal/length code
inline constexpr int kSmallTableBits = 8;     // code-length and distance codes
inline constexpr int kTreeLinks = 2 * kLiteralSymbols - 1;  // 1019 left and right links
inline constexpr int kBufferSize = 8192;                    // byte buffer of the bit reader and writer

// Assigns canonical codes from lengths: the first code of length 1 is 0, the
// first code of length L+1 is 2 * (first(L) + count(L)), and within a length
// codes go out in increasing symbol order. Lengths of 0 get no code.
void makeCanonicalCodes(int symbolCount, const uint8_t* lengths, uint16_t* codes);

}  // namespace kadrix::lh
