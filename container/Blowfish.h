// SPDX-License-Identifier: GPL-3.0-or-later
// Blowfish: the 64-bit block cipher (16 rounds) the container encrypts its
// payload with. The block byte order, the key schedule and the weak-key test
// are described in docs/FORMAT.md ("Encryption"). Note that each half of a
// block is little-endian in memory, so published vectors (halves big-endian)
// match only with each half's bytes reversed.
//
// Keying starts from the initial tables every time, so a key never depends on
// the one used before. The object holds its own tables, so separate objects
// may work at the same time; the keyed tables are wiped when the object goes
// away.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kadrix {

class Blowfish {
 public:
  static constexpr int kRounds = 16;
  static constexpr size_t kBlockSize = 8;
  static constexpr size_t kPWords = kRounds + 2;
  static constexpr size_t kSBoxWords = 4 * 256;
  static constexpr size_t kScheduleBytes = 4 * kPWords;  // 72 key bytes are consumed

  // Padding put after size data bytes of a stream before its count byte: 1 to
  // 8 bytes, so that data, padding and count fill whole blocks.
  static constexpr int64_t paddingFor(int64_t size) {
    return static_cast<int64_t>(kBlockSize) - (size + 1) % static_cast<int64_t>(kBlockSize);
  }

  // Starts with the initial tables.
  Blowfish() { ResetCipherTables(); }
  ~Blowfish();
  Blowfish(const Blowfish&) = delete;
  Blowfish& operator=(const Blowfish&) = delete;

  // Copies the initial P-array and S-boxes into this object.
  void ResetCipherTables();

  // Keys the tables with the key's bytes; the key length counts modulo 256.
  // Returns false when the key is refused (the keyed tables stay). Throws
  // EKeyWithoutBytes, leaving the initial tables, when the length modulo 256
  // is 0 (an empty key), since there is nothing to key with.
  bool SetCipherKey(std::string_view key);

  // One block given as its two halves.
  void EncryptBlock(uint32_t& left, uint32_t& right) const;
  void DecryptBlock(uint32_t& left, uint32_t& right) const;

  // count consecutive 8-byte blocks in place, each on its own (ECB).
  void encryptBlocks(uint8_t* data, size_t count) const;
  void decryptBlocks(uint8_t* data, size_t count) const;

  // The weak-key test on the current S-boxes: true when one of them holds the
  // same value at two indexes.
  bool hasRepeatedSBoxEntry() const;

  // The current tables, for inspection.
  const uint32_t* pArray() const { return p_; }
  const uint32_t* sBoxes() const { return s_; }

 private:
  uint32_t p_[kPWords];
  uint32_t s_[kSBoxWords];  // the four S-boxes back to back
};

}  // namespace kadrix
