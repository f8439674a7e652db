// SPDX-License-Identifier: GPL-3.0-or-later
// The decompressor: DecompressStream and the decoder behind it.
//
// Design
// ------
// The stream format is described in docs/FORMAT.md ("Compressed stream"): a
// 4-byte size, then blocks of items, each block with its own three codes.
// Decoding stops as soon as the stated number of bytes exists, so nothing after
// the last item that is needed is ever interpreted.
//
// The body must hold every bit that decoding consumes. The encoder ends the
// body by padding its last byte with zero bits, so the bits of the last item
// it needs always lie inside the body; a stream whose items would need bits
// past the body's last byte was cut short (or its size field was altered) and
// is refused. The reader may look ahead past the end (it supplies zero bytes
// there, so a wide look-up never reads outside its buffer); only bits that are
// consumed count. The check is made before each chunk of output is handed to
// the destination, so the destination only grows by bytes the body proved:
// a stated size far beyond what the body holds costs at most one chunk of
// decoding before it is refused, and nothing is ever allocated from the
// stated size. (DecompressInto reserves address space for the stated size,
// once it passes maxDecodableSize, and decodes into it in place; memory is
// only taken as chunks are decoded, under the same check.)
//
// All working state lives in one LhDecoder object per call, allocated on the
// heap (about 60 KB) and released on every exit path; the routine is
// re-entrant.
//
// Bit reader state (the one place where bits are taken from the body):
//   bits_      64-bit look-ahead, the next unread bit in bit 63. The top
//              bitCount_ bits are the next bits of the body; the bits below
//              them are either zero or the body bits that follow (a refill
//              loads 8 bytes but takes only the whole bytes that fit), so
//              OR-ing the same bytes in again later is harmless.
//   bitCount_  number of valid bits in bits_. Every decoding step first makes
//              sure there are at least as many as it may consume: 16 for one
//              code or header field; before an item the item loop tops up to
//              56..63, enough for one item (at most 44) or for a literal of up
//              to 12 bits and one more item.
//   in_, inEnd_ the unread part of inBuf_, which holds up to 8192 body bytes
//              taken from the source at a time, plus a tail of up to 7 bytes
//              kept over from the previous fill. When fewer than 8 are left,
//              the tail moves to the front and the buffer is filled again:
//              from the source while bodyLeft_ body bytes remain, then with
//              zero bytes, so that look-ahead never leaves the buffer.
//   bodyLeft_  body bytes not yet taken from the source (the source's size
//              minus its position at the call, minus the header).
//   bodyEndAt_ where the body ends, as an index into inBuf_ (negative once the
//              end has moved out of the front of the buffer); while body bytes
//              remain in the source, the fill level. The bytes taken into
//              bits_ are those before in_, so 8 * (in_ - inBuf_ - bodyEndAt_)
//              - bitCount_ is the number of bits consumed past the body's end
//              (overrunBits); above zero the stream is refused.
// The sequence of bits this produces is exactly the body followed by zero
// bits, and a code is looked up in the top bits of bits_, so decoding is bit
// for bit that of a 16-bit look-ahead window with a spare byte.
//
// Codes. MakeDecodeTable checks that a code's lengths form a complete prefix
// code and builds a first-level table indexed by the top 12 bits (literal/
// length code) or 8 bits (code-length and distance codes). An entry holds a
// symbol and its length (symbol << 6 | length); an entry for codes longer
// than the table's width holds a tree node instead (a number at or above the
// code's symbol count, length 0), and the remaining bits of the code walk the
// left/right links one bit per step. Nodes are numbered from the symbol count
// upward and share one store of 1019 links. A code sent in the single-symbol
// form fills every entry with its symbol and length 0: it consumes no bits.
//
// Output. The window buffer holds two 8192-byte halves: the previous chunk and
// the chunk being decoded. A match reaches at most 8192 bytes back, so its
// source always lies inside the buffer, and no index is ever wrapped. When a
// chunk is full it is written to the destination (one write per chunk) and
// moved to the first half. The first half starts zeroed, so a match that
// reaches back before the first byte produced copies zero bytes. A match that
// does not fit in the chunk carries its remaining length over to the next.
//
// Hostile input. Every table index is bounded by construction, and anything a
// stream of this format cannot mean is refused through raiseCorrupt, the one
// exit for a bad stream, with ECorruptFile "Compressed file is corrupt": a
// header shorter than 4 bytes, an incomplete or over-full code, a code length
// above 16, a count above its code's size, a run of zero lengths past the last
// literal/length symbol, a single-symbol number outside its code, a stated
// size larger than the body could possibly encode (see maxDecodableSize), and
// a body that runs out before the stated size is produced (overrunBits).
#include "container/QuavStreamRoutines.h"

#include "container/ECorruptFile.h"
#include "container/LhFormat.h"
#include "platform/MemoryStream.h"
#include "platform/Stream.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace kadrix::QuavStreamRoutines {
namespace {

using namespace lh;

[[noreturn]] void raiseCorrupt() { throw ECorruptFile(CorruptLayer::Codec); }

// Table entries: code length in the low 6 bits, symbol (or tree node) above.
// With the length at the bottom, the entry itself is the shift count that
// consumes the code.
constexpr int kEntryShift = 6;
constexpr unsigned kEntryLengthMask = (1u << kEntryShift) - 1;
static_assert(kTreeLinks <= (1 << (16 - kEntryShift)), "tree node numbers must fit an entry");
constexpr uint16_t makeEntry(unsigned value, unsigned length) {
  return static_cast<uint16_t>(value << kEntryShift | length);
}

// Longest run of bits one item can take: a literal/length code, a distance
// code and up to 12 extra distance bits.
constexpr int kItemBits = 2 * kMaxCodeLength + 12;

// The most output any honest stream gets from bodyBytes bytes of body. Every
// block spends at least 43 bits on its item count and its three codes, and
// holds at most 65536 items of at most 256 bytes each. Items cost no bits only
// when the literal/length code is sent in the single-symbol form; otherwise
// each costs at least one bit. A larger stated size is refused before any
// decoding. The bound is loose (a block of single-symbol codes may yield its
// 16 MiB from 43 bits); what refuses a body that runs out is the count of bits
// consumed (overrunBits).
int64_t maxDecodableSize(int64_t bodyBytes) {
  constexpr int64_t kMinBlockBits = 43;
  constexpr int64_t kMaxBlockOutput = int64_t{65536} * kMaxMatch;
  const int64_t bodyBits = std::min<int64_t>(bodyBytes, int64_t{1} << 32) * 8;
  return bodyBits * kMaxMatch + (bodyBits / kMinBlockBits + 1) * kMaxBlockOutput;
}

// Room past the output for a copy that runs up to 15 bytes past a match's end.
constexpr int64_t kCopySlack = 32;

uint64_t loadBigEndian64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
  return v;
}

// Per-call decoder state. Not copyable; lives on the heap for one call.
class LhDecoder {
 public:
  LhDecoder(Stream& source, Stream& dest) : source_(source), dest_(dest) {}

  void run();
  // Decodes into dest's own block: see DecompressInto.
  void runInto(MemoryStream& dest);
  // Decodes up to the first fault: see DecompressUpToDamage.
  bool runUpToDamage(int64_t maxOutput);

 private:
  // --- bit reader ---
  void fillInput();
  void ensureBits(int n) {
    if (bitCount_ < n) refillBits();
  }
  void refillBits() {
    if (inEnd_ - in_ < 8) fillInput();
    bits_ |= loadBigEndian64(in_) >> bitCount_;
    in_ += (63 - bitCount_) >> 3;
    bitCount_ |= 56;
  }
  // Consumes n (0..16) bits without returning them.
  void FillBits(int n) {
    bits_ <<= n;
    bitCount_ -= n;
  }
  // Returns the next n (0..16) bits as a number and consumes them.
  unsigned GetBits(int n) {
    ensureBits(16);
    const auto v = static_cast<unsigned>((bits_ >> 1) >> (63 - n));  // n = 0 gives 0
    FillBits(n);
    return v;
  }
  // Bits consumed past the end of the body (zero or below while every bit
  // consumed so far was the body's).
  int64_t overrunBits() const { return 8 * ((in_ - inBuf_) - bodyEndAt_) - bitCount_; }

  // --- codes ---
  void MakeDecodeTable(int symbolCount, const uint8_t* lengths, int tableBits, uint16_t* table);
  static void makeSingleSymbolTable(int symbol, int tableBits, uint16_t* table) {
    std::fill(table, table + (1 << tableBits), makeEntry(static_cast<unsigned>(symbol), 0));
  }
  unsigned walkTree(unsigned node, uint64_t bits, int tableBits, int symbolCount) const {
    uint64_t mask = uint64_t{1} << (63 - tableBits);
    while (node >= static_cast<unsigned>(symbolCount)) {
      node = (bits & mask) ? right_[node] : left_[node];
      mask >>= 1;
    }
    return node;
  }
  unsigned decodeSmall(int symbolCount) {
    ensureBits(16);
    const unsigned e = smallTable_[bits_ >> (64 - kSmallTableBits)];
    unsigned sym = e >> kEntryShift;
    unsigned len = e & kEntryLengthMask;
    if (sym >= static_cast<unsigned>(symbolCount)) {
      sym = walkTree(sym, bits_, kSmallTableBits, symbolCount);
      len = smallLengths_[sym];
    }
    FillBits(static_cast<int>(len));
    return sym;
  }

  // --- block header ---
  void readBlockHeader();
  void readSmallLengths(int countBits, int symbolCount, bool zeroField);
  void readLiteralLengths();

  // --- output ---
  // Reads and checks the size field; sets up the reader for the body.
  int32_t readHeader();
  void decodeChunk(uint8_t* out, uint8_t* end);

  Stream& source_;
  Stream& dest_;

  uint64_t bits_ = 0;
  int bitCount_ = 0;
  const uint8_t* in_ = nullptr;
  const uint8_t* inEnd_ = nullptr;
  int64_t bodyLeft_ = 0;
  ptrdiff_t bodyEndAt_ = 0;

  int itemsLeft_ = 0;        // items still to come in the current block
  int pendingLength_ = 0;    // bytes of a match cut off at the end of a chunk
  int pendingDistance_ = 0;  // its distance (1..8192)

  uint16_t literalTable_[1 << kLiteralTableBits] = {};
  uint8_t literalLengths_[kLiteralSymbols] = {};
  uint16_t smallTable_[1 << kSmallTableBits] = {};  // code-length code, then distance code
  uint8_t smallLengths_[kCodeLengthSymbols] = {};
  uint16_t left_[kTreeLinks] = {};
  uint16_t right_[kTreeLinks] = {};

  // 8192 body bytes plus the tail kept over from the previous fill.
  uint8_t inBuf_[kBufferSize + 8] = {};
  // Previous chunk, current chunk, and room for a copy that runs up to 15
  // bytes past the end of a match.
  uint8_t window_[2 * kWindowSize + 32] = {};
};

// ---------------------------------------------------------------------------
// Bit reader

void LhDecoder::fillInput() {
  // Asked for more after the body's end: refuse as soon as bits past it have
  // been consumed, rather than go on decoding zeros.
  if (bodyLeft_ == 0 && overrunBits() > 0) raiseCorrupt();
  const ptrdiff_t taken = in_ - inBuf_;
  const size_t kept = static_cast<size_t>(inEnd_ - in_);
  if (kept > 0) std::memmove(inBuf_, in_, kept);
  bodyEndAt_ -= taken;
  size_t have = kept;
  if (bodyLeft_ > 0) {
    while (have < kBufferSize && bodyLeft_ > 0) {
      const int64_t want = std::min<int64_t>(static_cast<int64_t>(kBufferSize - have), bodyLeft_);
      const int64_t got = source_.read(inBuf_ + have, want);
      if (got <= 0) {
        bodyLeft_ = 0;  // the source holds less than it said: the body ends here
        break;
      }
      have += static_cast<size_t>(got);
      bodyLeft_ -= got;
    }
    bodyEndAt_ = static_cast<ptrdiff_t>(have);
  }
  if (have < 8) {
    std::memset(inBuf_ + have, 0, kBufferSize - have);  // past the body: zero bytes
    have = kBufferSize;
  }
  in_ = inBuf_;
  inEnd_ = inBuf_ + have;
}

// ---------------------------------------------------------------------------
// Codes

void LhDecoder::MakeDecodeTable(int symbolCount, const uint8_t* lengths, int tableBits, uint16_t* table) {
  unsigned count[kMaxCodeLength + 1] = {};
  for (int i = 0; i < symbolCount; ++i) {
    if (lengths[i] > kMaxCodeLength) raiseCorrupt();
    ++count[lengths[i]];
  }
  // The 16-bit-aligned starts of the lengths must end exactly at 65536.
  uint32_t start = 0;
  for (int len = 1; len <= kMaxCodeLength; ++len) start += count[len] << (kMaxCodeLength - len);
  if (start != (uint32_t{1} << kMaxCodeLength)) raiseCorrupt();

  uint16_t codes[kLiteralSymbols];
  makeCanonicalCodes(symbolCount, lengths, codes);

  const int tableSize = 1 << tableBits;
  std::fill(table, table + tableSize, uint16_t{0});
  unsigned nextNode = static_cast<unsigned>(symbolCount);
  for (int sym = 0; sym < symbolCount; ++sym) {
    const int len = lengths[sym];
    if (len == 0) continue;
    const unsigned code = codes[sym];
    if (len <= tableBits) {
      const unsigned first = code << (tableBits - len);
      std::fill(table + first, table + first + (1u << (tableBits - len)),
                makeEntry(static_cast<unsigned>(sym), static_cast<unsigned>(len)));
      continue;
    }
    // Longer code: its first tableBits bits pick the entry (empty entries are
    // 0), the rest walk the tree, creating nodes where a link is still 0.
    const auto newNode = [&]() -> uint16_t {
      if (nextNode >= static_cast<unsigned>(kTreeLinks)) raiseCorrupt();  // cannot happen for a complete code
      left_[nextNode] = right_[nextNode] = 0;
      return static_cast<uint16_t>(nextNode++);
    };
    uint16_t& entry = table[code >> (len - tableBits)];
    if (entry == 0) entry = makeEntry(newNode(), 0);
    unsigned node = entry >> kEntryShift;
    for (int bit = len - tableBits - 1; bit > 0; --bit) {
      uint16_t& link = ((code >> bit) & 1) ? right_[node] : left_[node];
      if (link == 0) link = newNode();
      node = link;
    }
    ((code & 1) ? right_[node] : left_[node]) = static_cast<uint16_t>(sym);
  }
}

// ---------------------------------------------------------------------------
// Block header

// Lengths of the code-length code (zeroField: a 2-bit run of zero lengths
// after the third) or of the distance code, into smallLengths_.
void LhDecoder::readSmallLengths(int countBits, int symbolCount, bool zeroField) {
  const int n = static_cast<int>(GetBits(countBits));
  if (n == 0) {
    const int symbol = static_cast<int>(GetBits(countBits));
    if (symbol >= symbolCount) raiseCorrupt();
    std::fill(smallLengths_, smallLengths_ + kCodeLengthSymbols, uint8_t{0});
    makeSingleSymbolTable(symbol, kSmallTableBits, smallTable_);
    return;
  }
  if (n > symbolCount) raiseCorrupt();
  int i = 0;
  while (i < n) {
    ensureBits(16);
    int len = static_cast<int>(bits_ >> 61);
    if (len == 7) {
      // A run of one-bits after the first three adds one each; it ends at a
      // zero bit, which must come soon enough for a length of at most 16.
      const int ones = std::countl_one(bits_ << 3);
      len += ones;
      if (len > kMaxCodeLength) raiseCorrupt();
      FillBits(len - 3);
    } else {
      FillBits(3);
    }
    smallLengths_[i++] = static_cast<uint8_t>(len);
    if (zeroField && i == 3) {
      const int zeros = static_cast<int>(GetBits(2));
      for (int z = 0; z < zeros; ++z) smallLengths_[i++] = 0;
    }
  }
  std::fill(smallLengths_ + i, smallLengths_ + kCodeLengthSymbols, uint8_t{0});
  MakeDecodeTable(symbolCount, smallLengths_, kSmallTableBits, smallTable_);
}

void LhDecoder::readLiteralLengths() {
  const int n = static_cast<int>(GetBits(kLiteralCountBits));
  if (n == 0) {
    const int symbol = static_cast<int>(GetBits(kLiteralCountBits));
    if (symbol >= kLiteralSymbols) raiseCorrupt();
    std::fill(literalLengths_, literalLengths_ + kLiteralSymbols, uint8_t{0});
    makeSingleSymbolTable(symbol, kLiteralTableBits, literalTable_);
    return;
  }
  if (n > kLiteralSymbols) raiseCorrupt();
  int i = 0;
  while (i < n) {
    const unsigned c = decodeSmall(kCodeLengthSymbols);
    if (c <= 2) {
      int run = 1;
      if (c == 1)
        run = static_cast<int>(GetBits(4)) + 3;
      else if (c == 2)
        run = static_cast<int>(GetBits(9)) + 20;
      if (run > kLiteralSymbols - i) raiseCorrupt();
      std::fill(literalLengths_ + i, literalLengths_ + i + run, uint8_t{0});
      i += run;
    } else {
      literalLengths_[i++] = static_cast<uint8_t>(c - 2);
    }
  }
  std::fill(literalLengths_ + i, literalLengths_ + kLiteralSymbols, uint8_t{0});
  MakeDecodeTable(kLiteralSymbols, literalLengths_, kLiteralTableBits, literalTable_);
}

void LhDecoder::readBlockHeader() {
  const unsigned items = GetBits(16);
  itemsLeft_ = items == 0 ? 65536 : static_cast<int>(items);  // the 16-bit count wraps
  readSmallLengths(kCodeLengthCountBits, kCodeLengthSymbols, true);
  readLiteralLengths();
  // The distance code replaces the code-length code in the small table. Its
  // tree nodes (14..26) lie below those of the literal/length code (510 on).
  readSmallLengths(kDistanceCountBits, kDistanceSymbols, false);
  // A header that needed bits past the body cannot be the start of anything
  // the body holds.
  if (bodyLeft_ == 0 && overrunBits() > 0) raiseCorrupt();
}

// ---------------------------------------------------------------------------
// Output

// Copies a match of length bytes from distance bytes back, one byte after the
// other as far as the result goes (source and destination may overlap).
// wide: there are at least 16 bytes of room past out + length.
inline void copyMatch(uint8_t* out, int distance, int length, bool wide) {
  const uint8_t* src = out - distance;
  if (wide && distance >= 16) {
    for (int i = 0; i < length; i += 16) std::memcpy(out + i, src + i, 16);
  } else if (wide && distance >= 8) {
    for (int i = 0; i < length; i += 8) std::memcpy(out + i, src + i, 8);
  } else if (wide && distance == 1) {
    const uint64_t run = *src * uint64_t{0x0101010101010101};
    for (int i = 0; i < length; i += 8) std::memcpy(out + i, &run, 8);
  } else if (distance == 1) {
    std::memset(out, *src, static_cast<size_t>(length));
  } else {
    for (int i = 0; i < length; ++i) out[i] = src[i];
  }
}

void LhDecoder::decodeChunk(uint8_t* out, uint8_t* const end) {
  // A match cut off by the previous chunk goes on first.
  if (pendingLength_ > 0) {
    const int n = static_cast<int>(std::min<ptrdiff_t>(pendingLength_, end - out));
    copyMatch(out, pendingDistance_, n, false);
    out += n;
    pendingLength_ -= n;
  }

  // The hot loop works on local copies of the reader state: stores through
  // out could otherwise alias the members and force reloads.
  uint64_t bits = bits_;
  int bitCount = bitCount_;
  const uint8_t* in = in_;
  const uint8_t* inEnd = inEnd_;
  int itemsLeft = itemsLeft_;
  const auto save = [&] {
    bits_ = bits;
    bitCount_ = bitCount;
    in_ = in;
    itemsLeft_ = itemsLeft;
  };
  const auto load = [&] {
    bits = bits_;
    bitCount = bitCount_;
    in = in_;
    inEnd = inEnd_;
    itemsLeft = itemsLeft_;
  };

  // The bits are topped up to 56..63 before an item; one item takes at most
  // kItemBits (44) of them, and a literal found in the first-level table at
  // most 12, which leaves enough for one more item. So after such a literal
  // the next item goes without a top-up (spare is then true); this keeps the
  // loop free of a branch on the bit count.
  static_assert(kItemBits <= 56 - kLiteralTableBits);
  bool spare = false;
  while (out < end) {
    if (itemsLeft == 0) {
      save();
      readBlockHeader();
      load();
      spare = false;
    }
    --itemsLeft;

    if (!spare) {
      if (inEnd - in < 8) {
        save();
        fillInput();
        load();
      }
      bits |= loadBigEndian64(in) >> bitCount;
      in += (63 - bitCount) >> 3;
      bitCount |= 56;
    }

    const unsigned e = literalTable_[bits >> (64 - kLiteralTableBits)];
    unsigned sym = e >> kEntryShift;
    unsigned len = e & kEntryLengthMask;
    if (sym >= static_cast<unsigned>(kLiteralSymbols)) {
      sym = walkTree(sym, bits, kLiteralTableBits, kLiteralSymbols);
      len = literalLengths_[sym];
    }
    bits <<= len;
    bitCount -= static_cast<int>(len);

    if (sym < 256) {
      *out++ = static_cast<uint8_t>(sym);
      spare = !spare && len <= static_cast<unsigned>(kLiteralTableBits);
      continue;
    }
    spare = false;

    const int length = static_cast<int>(sym) - (256 - kMinMatch);
    const unsigned de = smallTable_[bits >> (64 - kSmallTableBits)];
    unsigned k = de >> kEntryShift;
    unsigned dlen = de & kEntryLengthMask;
    if (k >= static_cast<unsigned>(kDistanceSymbols)) {
      k = walkTree(k, bits, kSmallTableBits, kDistanceSymbols);
      dlen = smallLengths_[k];
    }
    bits <<= dlen;
    bitCount -= static_cast<int>(dlen);
    // k = 0: distance value 0; k >= 1: 2^(k-1) plus k-1 further bits.
    int distance = 1;
    if (k >= 1) {
      const int extra = static_cast<int>(k) - 1;
      distance += (1 << extra) + static_cast<int>((bits >> 1) >> (63 - extra));
      bits <<= extra;
      bitCount -= extra;
    }

    if (end - out >= kMaxMatch) {
      copyMatch(out, distance, length, true);
      out += length;
    } else {
      const int n = static_cast<int>(std::min<ptrdiff_t>(length, end - out));
      copyMatch(out, distance, n, false);
      out += n;
      pendingLength_ = length - n;
      pendingDistance_ = distance;
    }
  }
  save();
}

int32_t LhDecoder::readHeader() {
  const int64_t available = source_.size() - source_.position();
  if (available < 4) raiseCorrupt();
  const int32_t statedSize = source_.readI32();
  bodyLeft_ = available - 4;
  if (statedSize > maxDecodableSize(bodyLeft_)) raiseCorrupt();
  in_ = inEnd_ = inBuf_;
  return statedSize;
}

void LhDecoder::run() {
  const int32_t statedSize = readHeader();
  uint8_t* const chunk = window_ + kWindowSize;
  for (int64_t remaining = statedSize; remaining > 0;) {
    const int n = static_cast<int>(std::min<int64_t>(remaining, kWindowSize));
    decodeChunk(chunk, chunk + n);
    // Only bytes the body accounts for reach the destination.
    if (overrunBits() > 0) raiseCorrupt();
    dest_.write(chunk, n);
    remaining -= n;
    std::memcpy(window_, chunk, kWindowSize);  // the chunk becomes the history of the next
  }
}

void LhDecoder::runInto(MemoryStream& dest) {
  const int32_t statedSize = readHeader();
  // The block is sized once: a zeroed window in front, standing for the
  // history before the first byte, the output, and room for a copy that runs
  // past a match's end. Address space only: pages are taken as bytes are
  // decoded into them.
  dest.clear();
  dest.reserve(kWindowSize + int64_t{statedSize} + kCopySlack);
  dest.setSize(kWindowSize);
  uint8_t* out = dest.extend(statedSize);
  for (int64_t remaining = statedSize; remaining > 0;) {
    const int n = static_cast<int>(std::min<int64_t>(remaining, kWindowSize));
    decodeChunk(out, out + n);
    if (overrunBits() > 0) raiseCorrupt();
    out += n;
    remaining -= n;
  }
  dest.dropFront(kWindowSize);
  dest.seek(0);
}

bool LhDecoder::runUpToDamage(int64_t maxOutput) {
  int32_t statedSize = 0;
  try {
    statedSize = readHeader();
  } catch (const ECorruptFile&) {
    return false;
  }
  if (statedSize <= 0) return true;
  const int64_t wanted = std::min<int64_t>(statedSize, std::max<int64_t>(maxOutput, 0));
  // One byte at a time, each checked against the body as soon as it exists:
  // whatever the fault, the bytes before it are exactly those the body proved.
  // A match is carried over from one byte to the next as it is across chunks.
  uint8_t* const chunk = window_ + kWindowSize;
  for (int64_t remaining = wanted; remaining > 0;) {
    const int n = static_cast<int>(std::min<int64_t>(remaining, kWindowSize));
    int made = 0;
    try {
      for (; made < n; ++made) {
        decodeChunk(chunk + made, chunk + made + 1);
        if (overrunBits() > 0) break;
      }
    } catch (const ECorruptFile&) {
      // the byte being made is not part of the output
    }
    dest_.write(chunk, made);
    if (made < n) return false;
    remaining -= n;
    std::memcpy(window_, chunk, kWindowSize);
  }
  return wanted == statedSize;
}

}  // namespace

bool DecompressUpToDamage(Stream& source, Stream& dest, int64_t maxOutput) {
  auto decoder = std::make_unique<LhDecoder>(source, dest);
  return decoder->runUpToDamage(maxOutput);
}

void DecompressStream(Stream& source, Stream& dest) {
  auto decoder = std::make_unique<LhDecoder>(source, dest);
  decoder->run();
}

void DecompressInto(Stream& source, MemoryStream& dest) {
  auto decoder = std::make_unique<LhDecoder>(source, dest);
  decoder->runInto(dest);
}

}  // namespace kadrix::QuavStreamRoutines
