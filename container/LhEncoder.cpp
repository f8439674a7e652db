// SPDX-License-Identifier: GPL-3.0-or-later
// The compressor behind CompressStream.
//
// Its output is defined bit for bit: other copies of the program compare and
// re-read what it writes, so every choice below (which match is taken, how
// ties in the Huffman heap are broken, how long codes are shortened) is part of
// the format and must not be "improved". docs/FORMAT.md ("Writing a
// compressed stream") writes them down, except which of several equally long
// matches is taken: that follows from the trie below.
//
// Design
// - Matches are found with a trie over every string that starts in the last
//   8192 bytes. The window buffer holds 2 x 8192 + 256 bytes; the string being
//   coded starts at scanPos_ (8192..16383) and the top 256 bytes are
//   look-ahead. When scanPos_ reaches 16384 the upper half slides down.
// - Node numbers: 0 = none (also the stop marker of a child search);
//   1..8191 = branch nodes (free list); 8192 + b = root of the strings that
//   begin with byte b; 8192..16383 = leaf p for the string at window index p.
//   Roots and leaves share numbers: roots are only parents, leaves only
//   children, and each array is sized for the roles it serves.
// - Positions stored in the trie are not renumbered after a slide: an index
//   p >= scanPos_ belongs to the previous turn and its bytes lie at p - 8192.
// - position() of a branch node carries a "percolation" mark (bit 15): the
//   node's candidate position is refreshed lazily, only when a walk passes it.
// - A choice between a literal and a match looks one position ahead.
// - Items (literals and matches) collect in a 16384-byte block buffer in
//   groups of eight behind a flag byte; a nearly full buffer is coded as one
//   block with Huffman codes built from that block's frequencies.
#include "container/QuavStreamRoutines.h"

#include "container/LhFormat.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>
#include <memory>

namespace kadrix::QuavStreamRoutines {

namespace {

constexpr int kDicSize = lh::kWindowSize;               // 8192
constexpr int kMaxMatch = lh::kMaxMatch;                // 256
constexpr int kThreshold = lh::kMinMatch;               // 3
constexpr int kWindowBytes = 2 * kDicSize + kMaxMatch;  // 16640
constexpr uint16_t kPercFlag = 0x8000;
constexpr int kListHeads = kDicSize * 2;  // next[] entries from 16384 on are list heads
// Child lists: the children of node q whose edge starts with byte c are found
// in the list headed at hash(q, c) = 16384 + ((q * kSpread + c) mod kHeads).
// For a given q, distinct bytes always get distinct lists (kHeads >= 256), so
// a list holds at most one child of any q and a child is recognised by its
// parent alone. Which list a child sits in has no effect on the output.
constexpr int kHeads = 16384;
constexpr int kSpread = 0x9E3;
constexpr int kNextSize = kListHeads + kHeads;
constexpr int kBlockBufferSize = 16384;
constexpr int kBlockFlushAt = kBlockBufferSize - 3 * 8;  // 16360: a group of eight matches still fits
constexpr int kNC = lh::kLiteralSymbols;                 // 510
constexpr int kNP = lh::kDistanceSymbols;                // 14
constexpr int kNT = lh::kCodeLengthSymbols;              // 19
constexpr int kCBit = lh::kLiteralCountBits;             // 9
constexpr int kTBit = lh::kCodeLengthCountBits;          // 5
constexpr int kPBit = lh::kDistanceCountBits;            // 4

class Encoder {
 public:
  Encoder(Stream& source, Stream& dest) : source_(source), dest_(dest) {}
  void run();

 private:
  // Trie.
  static int hash(int q, int c) { return kListHeads + ((q * kSpread + c) & (kHeads - 1)); }
  int findChild(int q, int c);
  void makeChild(int q, int c, int r);
  void splitNode(int old);
  void insertString();
  void removeString();
  void advancePosition();

  // Blocks and codes.
  void addItem(unsigned c, unsigned d);
  void sendBlock();
  int makeHuffmanCode(int n, uint32_t* freq, uint8_t* lengths, uint16_t* codes);
  void downHeap(int i, const uint32_t* freq);
  void countLengths(int node, int depth, int n);
  void countCodeLengthSymbols();
  void writeCodeLengthsOfLiterals();
  void writeSmallCodeLengths(int n, int countBits, int special);

  // Bits.
  void putBits(int n, unsigned x);
  void flushOutput();
  void finishBits();

  Stream& source_;
  Stream& dest_;

  // Window and trie. Eight bytes of padding past the window let comparisons
  // load a word at any index up to its end; they never decide anything.
  std::array<uint8_t, kWindowBytes + 8> text_{};
  std::array<uint8_t, kDicSize + 256> depth_{};
  std::array<uint16_t, kDicSize + 256> position_{};
  std::array<uint8_t, kDicSize + 256> childCount_{};
  // parent, forward and backward links of one node side by side, so that a
  // walk touches one cache line per node. List heads use only the forward link.
  struct Links {
    uint16_t next, prev, parent;
  };
  std::array<Links, kNextSize> links_{};
  uint16_t& next_at(int i) { return links_[i].next; }
  uint16_t& prev_at(int i) { return links_[i].prev; }
  uint16_t& parent_at(int i) { return links_[i].parent; }
  int scanPos_ = 0;
  int remainder_ = 0;
  int matchLen_ = 0;
  int matchPos_ = 0;
  int avail_ = 0;

  // Block buffer.
  std::array<uint8_t, kBlockBufferSize> buf_{};
  int fill_ = 0;
  int flagPos_ = 0;
  unsigned flagMask_ = 0;

  // Frequencies with room for the Huffman tree's inner nodes, and code tables.
  std::array<uint32_t, 2 * kNC - 1> cFreq_{};
  std::array<uint32_t, 2 * kNP - 1> pFreq_{};
  std::array<uint32_t, 2 * kNT - 1> tFreq_{};
  std::array<uint8_t, kNC> cLen_{};
  std::array<uint16_t, kNC> cCode_{};
  std::array<uint8_t, kNT> ptLen_{};  // shared by the code-length and the distance code
  std::array<uint16_t, kNT> ptCode_{};

  // Huffman work.
  std::array<int, kNC + 1> heap_{};
  int heapSize_ = 0;
  std::array<uint16_t, 2 * kNC - 1> left_{};
  std::array<uint16_t, 2 * kNC - 1> right_{};
  std::array<int, lh::kMaxCodeLength + 1> lenCount_{};

  // Bit writer: the low bitCount_ bits of bitAcc_ wait to go out (fewer than
  // 32 between calls; the bits above them are stale). Whole words go to out_,
  // which is handed to dest_ when it holds kBufferSize bytes or more.
  uint64_t bitAcc_ = 0;
  int bitCount_ = 0;
  std::array<uint8_t, lh::kBufferSize + 4> out_{};
  int outFill_ = 0;
};

// --- trie -----------------------------------------------------------------

// Eight window bytes as one little-endian word: byte i is bits 8i..8i+7.
inline uint64_t load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

int Encoder::findChild(int q, int c) {
  int r = next_at(hash(q, c));
  parent_at(0) = static_cast<uint16_t>(q);  // stop marker
  while (parent_at(r) != q) r = next_at(r);
  return r;
}

void Encoder::makeChild(int q, int c, int r) {
  const int h = hash(q, c);
  const int t = next_at(h);
  next_at(h) = static_cast<uint16_t>(r);
  next_at(r) = static_cast<uint16_t>(t);
  prev_at(t) = static_cast<uint16_t>(r);
  prev_at(r) = static_cast<uint16_t>(h);
  parent_at(r) = static_cast<uint16_t>(q);
  childCount_[q]++;
}

void Encoder::splitNode(int old) {
  const int n = avail_;
  avail_ = next_at(n);
  childCount_[n] = 0;
  int t = prev_at(old);
  prev_at(n) = static_cast<uint16_t>(t);
  next_at(t) = static_cast<uint16_t>(n);
  t = next_at(old);
  next_at(n) = static_cast<uint16_t>(t);
  prev_at(t) = static_cast<uint16_t>(n);
  parent_at(n) = parent_at(old);
  depth_[n] = static_cast<uint8_t>(matchLen_);
  position_[n] = static_cast<uint16_t>(scanPos_);
  makeChild(n, text_[matchPos_ + matchLen_], old);
  makeChild(n, text_[scanPos_ + matchLen_], scanPos_);
}

// Inserts the string at scanPos_ and leaves its longest match in
// matchLen_/matchPos_ (matchPos_ already reduced into the current window).
void Encoder::insertString() {
  int q, r;
  if (matchLen_ >= 4) {
    // The new string shares at least matchLen_ - 1 bytes with the string after
    // the previous match: start from the node reached through that match.
    matchLen_--;
    r = (matchPos_ + 1) | kDicSize;
    while ((q = parent_at(r)) == 0) r = next_at(r);
    while (depth_[q] >= matchLen_) {
      r = q;
      q = parent_at(q);
    }
    int t = q;
    while (position_[t] & kPercFlag) {
      position_[t] = static_cast<uint16_t>(scanPos_);
      t = parent_at(t);
    }
    if (t < kDicSize) position_[t] = static_cast<uint16_t>(scanPos_ | kPercFlag);
  } else {
    q = text_[scanPos_] + kDicSize;
    const int c = text_[scanPos_ + 1];
    r = findChild(q, c);
    if (r == 0) {
      makeChild(q, c, scanPos_);
      matchLen_ = 1;
      return;
    }
    matchLen_ = 2;
  }

  for (;;) {
    int limit;
    if (r >= kDicSize) {
      limit = kMaxMatch;
      matchPos_ = r;
    } else {
      limit = depth_[r];
      matchPos_ = position_[r] & ~kPercFlag;
    }
    if (matchPos_ >= scanPos_) matchPos_ -= kDicSize;
    // Compare eight bytes at a time; the first differing byte is the lowest
    // non-zero byte of the difference.
    while (matchLen_ < limit) {
      const uint64_t diff = load64(&text_[scanPos_ + matchLen_]) ^ load64(&text_[matchPos_ + matchLen_]);
      if (diff != 0) {
        matchLen_ += std::countr_zero(diff) >> 3;
        if (matchLen_ < limit) {
          splitNode(r);
          return;
        }
      } else {
        matchLen_ += 8;
      }
    }
    matchLen_ = limit;
    if (matchLen_ >= kMaxMatch) break;
    position_[r] = static_cast<uint16_t>(scanPos_);
    q = r;
    const int c = text_[scanPos_ + matchLen_];
    r = findChild(q, c);
    if (r == 0) {
      makeChild(q, c, scanPos_);
      return;
    }
    matchLen_++;
  }

  // A full-length match against leaf r: the new leaf takes r's place, and r's
  // forward link points at its replacement for a later shortcut that lands on r.
  int t = prev_at(r);
  prev_at(scanPos_) = static_cast<uint16_t>(t);
  next_at(t) = static_cast<uint16_t>(scanPos_);
  t = next_at(r);
  next_at(scanPos_) = static_cast<uint16_t>(t);
  prev_at(t) = static_cast<uint16_t>(scanPos_);
  parent_at(scanPos_) = static_cast<uint16_t>(q);
  parent_at(r) = 0;
  next_at(r) = static_cast<uint16_t>(scanPos_);
}

// Removes leaf scanPos_, the string that has just left the window.
void Encoder::removeString() {
  if (parent_at(scanPos_) == 0) return;
  int r = prev_at(scanPos_);
  int s = next_at(scanPos_);
  next_at(r) = static_cast<uint16_t>(s);
  prev_at(s) = static_cast<uint16_t>(r);
  r = parent_at(scanPos_);
  parent_at(scanPos_) = 0;
  if (r >= kDicSize) return;  // a root
  if (--childCount_[r] > 1) return;

  // r has one child left and goes away; pass its newest position up.
  int t = position_[r] & ~kPercFlag;
  if (t >= scanPos_) t -= kDicSize;
  s = t;
  int q = parent_at(r);
  int u;
  while ((u = position_[q]) & kPercFlag) {
    u &= ~kPercFlag;
    if (u >= scanPos_) u -= kDicSize;
    if (u > s) s = u;
    position_[q] = static_cast<uint16_t>(s | kDicSize);
    q = parent_at(q);
  }
  if (q < kDicSize) {
    u = position_[q];
    if (u >= scanPos_) u -= kDicSize;
    if (u > s) s = u;
    position_[q] = static_cast<uint16_t>(s | kDicSize | kPercFlag);
  }

  s = findChild(r, text_[t + depth_[r]]);
  t = prev_at(s);
  u = next_at(s);
  next_at(t) = static_cast<uint16_t>(u);
  prev_at(u) = static_cast<uint16_t>(t);
  t = prev_at(r);
  next_at(t) = static_cast<uint16_t>(s);
  prev_at(s) = static_cast<uint16_t>(t);
  t = next_at(r);
  prev_at(t) = static_cast<uint16_t>(s);
  next_at(s) = static_cast<uint16_t>(t);
  parent_at(s) = parent_at(r);
  parent_at(r) = 0;
  next_at(r) = static_cast<uint16_t>(avail_);
  avail_ = r;
}

void Encoder::advancePosition() {
  remainder_--;
  if (++scanPos_ == 2 * kDicSize) {
    std::memmove(&text_[0], &text_[kDicSize], kDicSize + kMaxMatch);
    const int64_t n = source_.read(&text_[kDicSize + kMaxMatch], kDicSize);
    remainder_ += static_cast<int>(n);
    scanPos_ = kDicSize;
  }
  removeString();
  insertString();
}

// --- blocks ---------------------------------------------------------------

void Encoder::addItem(unsigned c, unsigned d) {
  if ((flagMask_ >>= 1) == 0) {
    flagMask_ = 0x80;
    if (fill_ >= kBlockFlushAt) {
      sendBlock();
      fill_ = 0;
    }
    flagPos_ = fill_++;
    buf_[flagPos_] = 0;
  }
  buf_[fill_++] = static_cast<uint8_t>(c);
  cFreq_[c]++;
  if (c >= 256) {
    buf_[flagPos_] |= static_cast<uint8_t>(flagMask_);
    buf_[fill_++] = static_cast<uint8_t>(d >> 8);
    buf_[fill_++] = static_cast<uint8_t>(d);
    pFreq_[std::bit_width(d)]++;
  }
}

void Encoder::downHeap(int i, const uint32_t* freq) {
  const int k = heap_[i];
  int j;
  while ((j = 2 * i) <= heapSize_) {
    if (j < heapSize_ && freq[heap_[j]] > freq[heap_[j + 1]]) j++;
    if (freq[k] <= freq[heap_[j]]) break;
    heap_[i] = heap_[j];
    i = j;
  }
  heap_[i] = k;
}

void Encoder::countLengths(int node, int depth, int n) {
  if (node < n) {
    lenCount_[depth < lh::kMaxCodeLength ? depth : lh::kMaxCodeLength]++;
  } else {
    countLengths(left_[node], depth + 1, n);
    countLengths(right_[node], depth + 1, n);
  }
}

// Builds a length-limited Huffman code over n symbols and returns its root: a
// symbol (< n) when fewer than two symbols occur, else an inner node (>= n).
int Encoder::makeHuffmanCode(int n, uint32_t* freq, uint8_t* lengths, uint16_t* codes) {
  std::memset(lengths, 0, static_cast<size_t>(n));
  heapSize_ = 0;
  heap_[1] = 0;
  for (int i = 0; i < n; ++i)
    if (freq[i]) heap_[++heapSize_] = i;
  if (heapSize_ < 2) {
    codes[heap_[1]] = 0;
    return heap_[1];
  }
  for (int i = heapSize_ / 2; i >= 1; --i) downHeap(i, freq);

  // Leaves in the order they leave the heap: least frequent first.
  std::array<uint16_t, kNC> leafOrder;
  int leaves = 0;
  int avail = n;
  int k = 0;
  do {
    const int i = heap_[1];
    if (i < n) leafOrder[leaves++] = static_cast<uint16_t>(i);
    heap_[1] = heap_[heapSize_--];
    downHeap(1, freq);
    const int j = heap_[1];
    if (j < n) leafOrder[leaves++] = static_cast<uint16_t>(j);
    k = avail++;
    freq[k] = freq[i] + freq[j];
    heap_[1] = k;
    downHeap(1, freq);
    left_[k] = static_cast<uint16_t>(i);
    right_[k] = static_cast<uint16_t>(j);
  } while (heapSize_ > 1);

  lenCount_.fill(0);
  countLengths(k, 0, n);

  // Shorten codes deeper than 16 bits: each step lowers the Kraft sum by one.
  uint32_t sum = 0;
  for (int len = lh::kMaxCodeLength; len > 0; --len)
    sum += static_cast<uint32_t>(lenCount_[len]) << (lh::kMaxCodeLength - len);
  while (sum > (1u << lh::kMaxCodeLength)) {
    lenCount_[lh::kMaxCodeLength]--;
    for (int len = lh::kMaxCodeLength - 1; len > 0; --len) {
      if (lenCount_[len] != 0) {
        lenCount_[len]--;
        lenCount_[len + 1] += 2;
        break;
      }
    }
    sum--;
  }

  int at = 0;
  for (int len = lh::kMaxCodeLength; len > 0; --len)
    for (int c = lenCount_[len]; c > 0; --c) lengths[leafOrder[at++]] = static_cast<uint8_t>(len);

  lh::makeCanonicalCodes(n, lengths, codes);
  return k;
}

void Encoder::countCodeLengthSymbols() {
  tFreq_.fill(0);
  int n = kNC;
  while (n > 0 && cLen_[n - 1] == 0) n--;
  int i = 0;
  while (i < n) {
    const int k = cLen_[i++];
    if (k == 0) {
      int run = 1;
      while (i < n && cLen_[i] == 0) {
        i++;
        run++;
      }
      if (run <= 2) {
        tFreq_[0] += static_cast<uint32_t>(run);
      } else if (run <= 18) {
        tFreq_[1]++;
      } else if (run == 19) {
        tFreq_[0]++;
        tFreq_[1]++;
      } else {
        tFreq_[2]++;
      }
    } else {
      tFreq_[k + 2]++;
    }
  }
}

void Encoder::writeCodeLengthsOfLiterals() {
  int n = kNC;
  while (n > 0 && cLen_[n - 1] == 0) n--;
  putBits(kCBit, static_cast<unsigned>(n));
  int i = 0;
  while (i < n) {
    const int k = cLen_[i++];
    if (k == 0) {
      int run = 1;
      while (i < n && cLen_[i] == 0) {
        i++;
        run++;
      }
      if (run <= 2) {
        for (int r = 0; r < run; ++r) putBits(ptLen_[0], ptCode_[0]);
      } else if (run <= 18) {
        putBits(ptLen_[1], ptCode_[1]);
        putBits(4, static_cast<unsigned>(run - 3));
      } else if (run == 19) {
        putBits(ptLen_[0], ptCode_[0]);
        putBits(ptLen_[1], ptCode_[1]);
        putBits(4, 15);
      } else {
        putBits(ptLen_[2], ptCode_[2]);
        putBits(kCBit, static_cast<unsigned>(run - 20));
      }
    } else {
      putBits(ptLen_[k + 2], ptCode_[k + 2]);
    }
  }
}

// Lengths of the code-length or distance code: 3 bits up to 6, longer ones as
// (length - 4) one-bits and a zero-bit. After the third length of the
// code-length code (special == 3) a 2-bit count of zero lengths follows.
void Encoder::writeSmallCodeLengths(int n, int countBits, int special) {
  while (n > 0 && ptLen_[n - 1] == 0) n--;
  putBits(countBits, static_cast<unsigned>(n));
  int i = 0;
  while (i < n) {
    const int k = ptLen_[i++];
    if (k <= 6)
      putBits(3, static_cast<unsigned>(k));
    else
      putBits(k - 3, (1u << (k - 3)) - 2);
    if (i == special) {
      while (i < 6 && ptLen_[i] == 0) i++;
      putBits(2, static_cast<unsigned>((i - 3) & 3));
    }
  }
}

void Encoder::sendBlock() {
  int root = makeHuffmanCode(kNC, cFreq_.data(), cLen_.data(), cCode_.data());
  const unsigned items = cFreq_[root];
  putBits(16, items);
  if (root >= kNC) {
    countCodeLengthSymbols();
    root = makeHuffmanCode(kNT, tFreq_.data(), ptLen_.data(), ptCode_.data());
    if (root >= kNT) {
      writeSmallCodeLengths(kNT, kTBit, 3);
    } else {
      putBits(kTBit, 0);
      putBits(kTBit, static_cast<unsigned>(root));
    }
    writeCodeLengthsOfLiterals();
  } else {
    putBits(kTBit, 0);
    putBits(kTBit, 0);
    putBits(kCBit, 0);
    putBits(kCBit, static_cast<unsigned>(root));
  }
  root = makeHuffmanCode(kNP, pFreq_.data(), ptLen_.data(), ptCode_.data());
  if (root >= kNP) {
    writeSmallCodeLengths(kNP, kPBit, -1);
  } else {
    putBits(kPBit, 0);
    putBits(kPBit, static_cast<unsigned>(root));
  }

  // Items group by group: a flag byte, then up to eight items.
  int pos = 0;
  for (unsigned i = 0; i < items; i += 8) {
    unsigned flags = buf_[pos++];
    const unsigned group = std::min(8u, items - i);
    if (flags == 0) {  // eight (or the last few) literals
      for (unsigned g = 0; g < group; ++g) {
        const unsigned c = buf_[pos++];
        putBits(cLen_[c], cCode_[c]);
      }
      continue;
    }
    for (unsigned g = 0; g < group; ++g, flags <<= 1) {
      if (flags & 0x80) {
        const unsigned c = buf_[pos++] + 256u;
        putBits(cLen_[c], cCode_[c]);
        const unsigned d = static_cast<unsigned>(buf_[pos] << 8) | buf_[pos + 1];
        pos += 2;
        const auto k = static_cast<unsigned>(std::bit_width(d));
        putBits(ptLen_[k], ptCode_[k]);
        if (k > 1) putBits(static_cast<int>(k - 1), d & ((1u << (k - 1)) - 1));
      } else {
        const unsigned c = buf_[pos++];
        putBits(cLen_[c], cCode_[c]);
      }
    }
  }
  std::fill(cFreq_.begin(), cFreq_.begin() + kNC, 0u);
  std::fill(pFreq_.begin(), pFreq_.begin() + kNP, 0u);
}

// --- bits -----------------------------------------------------------------

// Appends the n low bits of x, most significant first (n <= 16).
inline void Encoder::putBits(int n, unsigned x) {
  bitAcc_ = (bitAcc_ << n) | x;
  bitCount_ += n;
  if (bitCount_ >= 32) {
    bitCount_ -= 32;
    const auto word = static_cast<uint32_t>(bitAcc_ >> bitCount_);
    out_[outFill_] = static_cast<uint8_t>(word >> 24);
    out_[outFill_ + 1] = static_cast<uint8_t>(word >> 16);
    out_[outFill_ + 2] = static_cast<uint8_t>(word >> 8);
    out_[outFill_ + 3] = static_cast<uint8_t>(word);
    outFill_ += 4;
    if (outFill_ >= lh::kBufferSize) flushOutput();
  }
}

void Encoder::flushOutput() {
  dest_.write(out_.data(), outFill_);
  outFill_ = 0;
}

// Sends the waiting bits, the last byte padded with zeros.
void Encoder::finishBits() {
  while (bitCount_ >= 8) {
    bitCount_ -= 8;
    out_[outFill_++] = static_cast<uint8_t>(bitAcc_ >> bitCount_);
  }
  if (bitCount_ > 0) out_[outFill_++] = static_cast<uint8_t>(bitAcc_ << (8 - bitCount_));
  bitCount_ = 0;
  flushOutput();
}

void Encoder::run() {
  const int64_t total = source_.size() - source_.position();
  // The size field is signed 32-bit: a larger input is refused before a byte
  // is written rather than stored under a cut size.
  if (total > INT32_MAX) throw ETooLarge(total);
  dest_.writeI32(static_cast<int32_t>(total));

  // Trie: roots have depth 1 and position 0; branch nodes 1..8191 are free.
  for (int i = kDicSize; i < kDicSize + 256; ++i) depth_[i] = 1;
  for (int i = 1; i < kDicSize; ++i) next_at(i) = static_cast<uint16_t>(i + 1);
  next_at(kDicSize - 1) = 0;
  avail_ = 1;

  // The window starts zeroed (text_ is value-initialised), so bytes past the
  // end of the input, which take part in comparisons, depend on nothing else.
  remainder_ = static_cast<int>(source_.read(&text_[kDicSize], kDicSize + kMaxMatch));
  matchLen_ = 0;
  scanPos_ = kDicSize;
  insertString();
  if (matchLen_ > remainder_) matchLen_ = remainder_;

  while (remainder_ > 0) {
    int lastLen = matchLen_;
    const int lastPos = matchPos_;
    advancePosition();
    if (matchLen_ > remainder_) matchLen_ = remainder_;
    if (matchLen_ > lastLen || lastLen < kThreshold) {
      addItem(text_[scanPos_ - 1], 0);
    } else {
      addItem(static_cast<unsigned>(lastLen + (256 - kThreshold)),
              static_cast<unsigned>(scanPos_ - lastPos - 2) & (kDicSize - 1));
      while (--lastLen > 0) advancePosition();
      if (matchLen_ > remainder_) matchLen_ = remainder_;
    }
  }
  sendBlock();
  finishBits();
}

}  // namespace

void CompressStream(Stream& source, Stream& dest) {
  auto encoder = std::make_unique<Encoder>(source, dest);
  encoder->run();
}

}  // namespace kadrix::QuavStreamRoutines
