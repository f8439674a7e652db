// SPDX-License-Identifier: GPL-3.0-or-later
// The block cipher and the in-place stream encryption of container payloads.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestPaths.h"
#include "container/Blowfish.h"
#include "container/ECorruptFile.h"
#include "container/EWeakKey.h"
#include "container/QuavStreamRoutines.h"
#include "platform/Exceptions.h"
#include "platform/MemoryStream.h"
#include "support/TestBytes.h"

namespace kadrix {
namespace {

using QuavStreamRoutines::DecryptStream;
using QuavStreamRoutines::EncryptStream;
using test::hexBytes;
using test::randomBytes;

// A key the cipher refuses: keying with it leaves an S-box holding one value
// twice. Found by trying keys "k0", "k1", ... in turn.
const std::string kRefusedKey = "k69185";

// One published case: key, plain block and cipher block, each decoded from the hex fields of the
// data file, so the halves are big-endian as published.
struct Vector {
  std::vector<uint8_t> key, plain, cipher;
};

// Skips blank lines and lines starting with '#', and reads the other lines as three
// whitespace-separated hex fields: key, plain, cipher. If the file cannot be opened, the loop
// reads nothing and returns an empty list.
std::vector<Vector> loadVectors() {
  std::ifstream in(std::string(KADRIX_TEST_DATA_DIR) + "/blowfish_vectors.txt");
  std::vector<Vector> out;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string k, p, c;
    fields >> k >> p >> c;
    out.push_back({hexBytes(k), hexBytes(p), hexBytes(c)});
  }
  return out;
}

// Copies the key bytes into a string byte for byte, so zero bytes and high bytes reach the cipher
// unchanged.
std::string asKey(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Reads four bytes as a big-endian number. For example, 01 02 03 04 gives 0x01020304. The caller
// must supply at least four bytes.
uint32_t be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// A block as published (halves big-endian) in this program's byte order:
// each half's four bytes reversed.
std::vector<uint8_t> reverseHalves(const std::vector<uint8_t>& block) {
  // For example, 00 01 02 03 04 05 06 07 becomes 03 02 01 00 07 06 05 04. Applying it twice
  // restores the block, so the same helper maps both plain and cipher blocks. It needs at least
  // eight bytes.
  return {block[3], block[2], block[1], block[0], block[7], block[6], block[5], block[4]};
}

// Returns the whole encrypted buffer, padding included. Any exception from EncryptStream reaches
// the caller.
std::vector<uint8_t> encrypted(const std::vector<uint8_t>& data, const std::string& key) {
  MemoryStream s(data);
  EncryptStream(s, key);
  return s.toVector();
}

// Deciphers whole blocks without touching the padding, to look at it.
std::vector<uint8_t> decipheredBlocks(std::vector<uint8_t> data, const std::string& key) {
  Blowfish cipher;
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value.
  EXPECT_TRUE(cipher.SetCipherKey(key));
  // Only size/8 whole blocks are deciphered, so any bytes after the last whole block stay as they
  // are.
  cipher.decryptBlocks(data.data(), data.size() / 8);
  return data;
}

TEST(Blowfish, PublishedVectorsWithLittleEndianHalves) {
  const auto vectors = loadVectors();
  // Guards against an unreadable or empty data file letting the loop pass without checking
  // anything.
  ASSERT_GE(vectors.size(), 20u);
  for (const Vector& v : vectors) {
    SCOPED_TRACE(::testing::PrintToString(v.cipher));
    Blowfish cipher;
    ASSERT_TRUE(cipher.SetCipherKey(asKey(v.key)));

    // On the halves as numbers the cipher is the standard one.
    uint32_t left = be32(v.plain.data()), right = be32(v.plain.data() + 4);
    // EncryptBlock and DecryptBlock work on the two halves as numbers, so the published big-endian
    // values compare directly.
    cipher.EncryptBlock(left, right);
    EXPECT_EQ(left, be32(v.cipher.data()));
    EXPECT_EQ(right, be32(v.cipher.data() + 4));
    cipher.DecryptBlock(left, right);
    EXPECT_EQ(left, be32(v.plain.data()));
    EXPECT_EQ(right, be32(v.plain.data() + 4));

    // In memory each half is little-endian.
    std::vector<uint8_t> block = reverseHalves(v.plain);
    // encryptBlocks works on bytes in memory, where each half is stored little-endian.
    cipher.encryptBlocks(block.data(), 1);
    EXPECT_EQ(block, reverseHalves(v.cipher));
    cipher.decryptBlocks(block.data(), 1);
    EXPECT_EQ(block, reverseHalves(v.plain));

    // A whole 8-byte stream enciphers as that block, then its padding block.
    const auto stream = encrypted(reverseHalves(v.plain), asKey(v.key));
    // Eight bytes of input give sixteen, because padding always adds at least one count byte, so a
    // whole block of input is followed by a whole padding block; only its first block is compared.
    ASSERT_EQ(stream.size(), 16u);
    EXPECT_EQ(std::vector<uint8_t>(stream.begin(), stream.begin() + 8), reverseHalves(v.cipher));
  }
}

TEST(Blowfish, ManyBlocksAtOnceEqualOneBlockAtATime) {
  Blowfish cipher;
  ASSERT_TRUE(cipher.SetCipherKey("blok po bloku"));
  // Counts that are odd or just past a multiple of four check that the result does not depend on
  // how many blocks one call is given. Each count seeds its own data.
  for (size_t blocks : {1u, 3u, 4u, 5u, 9u, 17u}) {
    const auto plain = randomBytes(8 * blocks, static_cast<uint32_t>(blocks));
    auto together = plain;
    cipher.encryptBlocks(together.data(), blocks);
    for (size_t b = 0; b < blocks; ++b) {
      auto one = std::vector<uint8_t>(plain.begin() + 8 * b, plain.begin() + 8 * b + 8);
      cipher.encryptBlocks(one.data(), 1);
      // Each block enciphered alone matches its place in the batch, so no block depends on its
      // neighbours.
      EXPECT_TRUE(std::equal(one.begin(), one.end(), together.begin() + 8 * b)) << blocks << " " << b;
    }
    cipher.decryptBlocks(together.data(), blocks);
    EXPECT_EQ(together, plain);
  }
}

TEST(EncryptStream, PadsToWholeBlocksWithOnesAndACount) {
  struct Case {
    size_t size, encryptedSize, padding;
  };
  // The encrypted size is the smallest multiple of 8 that is at least size+2. Padding is that size
  // minus the data minus one count byte. For example, size 7 gives 9, rounded up to 16: eight
  // bytes of 1, then the count 8. Size 6 gives 8: one byte of 1, then the count 1.
  const Case cases[] = {{1, 8, 6},   {6, 8, 1},   {7, 16, 8},  {8, 16, 7},
                        {14, 16, 1}, {15, 24, 8}, {16, 24, 7}, {100, 104, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const auto plain = randomBytes(c.size, 7);
    MemoryStream s(plain);
    // The start position must not matter: padding is appended at the end, and the whole stream is
    // encrypted.
    s.seek(1);  // wherever the position, the padding goes at the end
    EncryptStream(s, "klucz");
    ASSERT_EQ(s.size(), static_cast<int64_t>(c.encryptedSize));
    EXPECT_EQ(s.position(), s.size());

    const auto opened = decipheredBlocks(s.toVector(), "klucz");
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), opened.begin()));
    // Each padding byte between the data and the count byte is 1.
    for (size_t i = c.size; i < c.size + c.padding; ++i) EXPECT_EQ(opened[i], 1) << i;
    // The last byte holds the number of padding bytes of 1.
    EXPECT_EQ(opened.back(), c.padding);
  }
}

TEST(EncryptStream, RoundTripsEverySizeAndKeyLength) {
  // Every usable key length from 1 to 255, each with its own random key.
  for (size_t keyLength = 1; keyLength <= 255; ++keyLength) {
    const auto keyBytes = randomBytes(keyLength, static_cast<uint32_t>(keyLength + 1000));
    const std::string key = asKey(keyBytes);
    // Keeps sizes between 1 and 300 and varies them with the key. For example, length 1 gives 38
    // and length 8 gives 297.
    const size_t size = 1 + (keyLength * 37) % 300;
    const auto plain = randomBytes(size, static_cast<uint32_t>(keyLength));

    MemoryStream s(plain);
    EncryptStream(s, key);
    // Only the first size bytes are compared, because the encrypted stream is longer than the
    // plain bytes.
    EXPECT_NE(std::vector<uint8_t>(s.data(), s.data() + size), plain) << keyLength;
    // Decryption removes the padding again, restores the exact length and leaves the position at
    // the end.
    DecryptStream(s, key);
    EXPECT_EQ(s.toVector(), plain) << keyLength;
    EXPECT_EQ(s.position(), s.size());
  }
  for (size_t size : {1u, 7u, 8u, 9u, 4095u, 65536u, 1000003u}) {
    const auto plain = randomBytes(size, 3);
    MemoryStream s(plain);
    EncryptStream(s, "hasło");
    DecryptStream(s, "hasło");
    EXPECT_EQ(s.toVector(), plain) << size;
  }
}

TEST(EncryptStream, KeyLengthCountsModulo256AndOnly72BytesMatter) {
  const auto plain = randomBytes(40, 11);
  const std::string base = asKey(randomBytes(300, 12));

  // Keys of 72 to 255 characters that agree in the first 72 encrypt alike...
  const auto ref = encrypted(plain, base.substr(0, 72));
  for (size_t length : {73u, 100u, 255u}) {
    // Fills the key beyond 72 characters with 'z', so only the unused tail differs from the
    // reference key.
    std::string key = base.substr(0, 72) + std::string(length - 72, 'z');
    EXPECT_EQ(encrypted(plain, key), ref) << length;
  }
  // ...but the 72nd character itself counts.
  std::string changed = base.substr(0, 72);
  // Flipping one bit of the 72nd character shows that the last counted byte is really used.
  changed[71] ^= 1;
  EXPECT_NE(encrypted(plain, changed), ref);

  // 300 characters act as the first 44 (300 mod 256), used cyclically.
  EXPECT_EQ(encrypted(plain, base), encrypted(plain, base.substr(0, 44)));
  // The 45-character key gives a different result, which shows that exactly 44 characters count.
  EXPECT_NE(encrypted(plain, base), encrypted(plain, base.substr(0, 45)));
}

TEST(EncryptStream, EmptyKeyOrLengthMultipleOf256IsAnErrorBeforeTheStreamIsTouched) {
  const auto plain = randomBytes(21, 5);
  // Empty, 256 and 512 characters: each length is 0 modulo 256, so the cipher has no key bytes to
  // use.
  for (const std::string& key : {std::string(), std::string(256, 'a'), std::string(512, 'b')}) {
    SCOPED_TRACE(key.size());
    MemoryStream s(plain);
    // A non-zero position shows that a refused call leaves both the bytes and the position as they
    // were.
    s.seek(4);
    EXPECT_THROW(EncryptStream(s, key), Exception);
    EXPECT_EQ(s.toVector(), plain);
    EXPECT_EQ(s.position(), 4);
    EXPECT_THROW(DecryptStream(s, key), Exception);
    EXPECT_EQ(s.toVector(), plain);
    EXPECT_EQ(s.position(), 4);
  }
}

TEST(EncryptStream, EmptyStreamIsLeftAloneWhateverTheKey) {
  // An empty stream returns before the key is looked at, so even the empty key and the refused
  // key, which throw elsewhere, raise nothing here.
  for (const std::string& key : {std::string(), std::string("x"), kRefusedKey}) {
    MemoryStream s;
    EncryptStream(s, key);
    EXPECT_EQ(s.size(), 0);
    DecryptStream(s, key);
    EXPECT_EQ(s.size(), 0);
  }
}

TEST(EncryptStream, EqualAlignedBlocksEncipherEqually) {
  auto plain = randomBytes(64, 9);
  // Copies block 1 (bytes 8 to 15) over block 5 (bytes 40 to 47).
  std::copy(plain.begin() + 8, plain.begin() + 16, plain.begin() + 40);  // block 1 == block 5
  const auto out = encrypted(plain, "ECB");
  EXPECT_TRUE(std::equal(out.begin() + 8, out.begin() + 16, out.begin() + 40));
  // A block with other content enciphers differently, so the equality above is not a coincidence.
  EXPECT_FALSE(std::equal(out.begin() + 8, out.begin() + 16, out.begin() + 16));
}

TEST(DecryptStream, WrongKeyGivesOtherBytesCutByTheDecipheredCountOrAnError) {
  // Counts both outcomes, so that each branch is shown to occur for some wrong key.
  int cut = 0, refused = 0;
  for (size_t size : {5u, 300u}) {
    const auto plain = randomBytes(size, 21);
    const auto sealed = encrypted(plain, "dobre");
    for (int k = 0; k < 24; ++k) {
      const std::string wrong = "złe" + std::to_string(k);
      // The last byte of the wrongly deciphered blocks is what DecryptStream takes as the padding
      // count.
      const uint8_t count = decipheredBlocks(sealed, wrong).back();
      MemoryStream s(sealed);
      // Five plain bytes seal to 8, so any count from 8 to 255 is refused. Three hundred bytes
      // seal to 304, and no byte value exceeds 303, so every wrong key there leads to a cut.
      if (count > sealed.size() - 1) {
        EXPECT_THROW(DecryptStream(s, wrong), Exception);
        EXPECT_EQ(s.size(), static_cast<int64_t>(sealed.size()));
        ++refused;
      } else {
        DecryptStream(s, wrong);
        // The count byte and count bytes before it are removed, whatever they hold.
        EXPECT_EQ(s.size(), static_cast<int64_t>(sealed.size() - count - 1));
        EXPECT_NE(s.toVector(), plain);
        ++cut;
      }
    }
  }
  EXPECT_GT(cut, 0);
  EXPECT_GT(refused, 0);
}

TEST(DecryptStream, TrailingPartialBlockStaysAsItIs) {
  // Ten bytes plus at least two of padding round up to 16.
  auto bytes = encrypted(randomBytes(10, 4), "klucz");  // 16 bytes
  bytes.insert(bytes.end(), {0xAA, 0xBB, 0x02});        // last byte read as the count 2
  auto expected = decipheredBlocks(bytes, "klucz");
  // The three spare bytes are not deciphered. Their last byte, 2, is read raw as the count and
  // removes itself and the two bytes before it: 19 - 2 - 1 = 16. That leaves the two deciphered
  // blocks with their original padding still inside.
  expected.resize(16);
  MemoryStream s(bytes);
  DecryptStream(s, "klucz");
  EXPECT_EQ(s.toVector(), expected);
}

// Compares every pair of the 256 entries and stops at the first equal pair.
bool hasRepeatedEntry(const uint32_t* box) {
  for (int i = 0; i < 256; ++i)
    for (int j = i + 1; j < 256; ++j)
      if (box[i] == box[j]) return true;
  return false;
}

TEST(WeakKey, RefusedKeyRaisesOnEncryptAndIsIgnoredOnDecrypt) {
  Blowfish cipher;
  // SetCipherKey returns false for this key, and the boxes can still be inspected afterwards.
  EXPECT_FALSE(cipher.SetCipherKey(kRefusedKey));
  // Read here as four boxes of 256 entries laid end to end.
  const uint32_t* s = cipher.sBoxes();
  EXPECT_TRUE(hasRepeatedEntry(s) || hasRepeatedEntry(s + 256) || hasRepeatedEntry(s + 512) ||
              hasRepeatedEntry(s + 768));
  EXPECT_TRUE(cipher.SetCipherKey("k69186"));  // a neighbour is fine
  EXPECT_FALSE(cipher.hasRepeatedSBoxEntry());

  const auto plain = randomBytes(19, 2);
  MemoryStream stream(plain);
  // A non-zero position shows that the refused call leaves it where it was.
  stream.seek(3);
  try {
    EncryptStream(stream, kRefusedKey);
    ADD_FAILURE() << "a refused key must not encrypt silently";
  } catch (const EWeakKey& e) {
    EXPECT_STREQ(e.what(), "Szyfr odrzucił to hasło. Wybierz inne hasło.");
  }
  EXPECT_EQ(stream.toVector(), plain);
  EXPECT_EQ(stream.position(), 3);

  // Unlike EncryptStream, DecryptStream returns silently for the refused key and changes neither
  // the bytes nor the position.
  DecryptStream(stream, kRefusedKey);  // files written that way still open
  EXPECT_EQ(stream.toVector(), plain);
  EXPECT_EQ(stream.position(), 3);
}

}  // namespace
}  // namespace kadrix
