// SPDX-License-Identifier: GPL-3.0-or-later
// Recovery of damaged packages: for every mode and every kind of damage, the
// set of pictures recovered is compared byte for byte with the pictures the
// package was made of; and the pieces it stands on (the JPEG structure walk,
// the decoder's and the sealed reader's partial output, the decode without
// warnings) on their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "container/Blowfish.h"
#include "container/EOperationCancelled.h"
#include "container/QuavStreamCol.h"
#include "container/QuavStreamRoutines.h"
#include "container/SealedStream.h"
#include "platform/JpegExtent.h"
#include "platform/JpegImage.h"
#include "platform/MemoryStream.h"
#include "store/PackageStore.h"
#include "store/Salvage.h"
#include "support/ExifSegment.h"
#include "support/TestBytes.h"
#include "support/TestPictures.h"

namespace kadrix {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr int kPictures = 6;
const std::string kKey = "klucz-do-pakietu";
// The entries block up to the inner package: signature, count, name length,
// "k#z5i3t", data size.
constexpr int64_t kInnerAt = 8 + 4 + 2 + 7 + 4;
constexpr int64_t kDataAt = kInnerAt + 8 + 32 * kPictures;

// Noisy pictures of different sizes: they hardly compress, so a cut through
// the file is a cut through the pictures.
Bytes noisyJpeg(int size, uint32_t seed) {
  test::JpegSpec made;
  made.width = size;
  made.height = size;
  made.pixel = [seed](int x, int y) {
    uint32_t v = seed * 2654435761u ^ static_cast<uint32_t>(x * 7919 + y * 104729);
    v ^= v >> 13;
    v *= 0x5bd1e995u;
    v ^= v >> 15;
    return test::Rgb{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16)};
  };
  return test::makeJpeg(made);
}

bool decodesCleanly(const Bytes& bytes) {
  try {
    JpegImage jpeg;
    jpeg.loadFromBytes(bytes);
    return jpeg.decodesCleanly();
  } catch (const EJpegError&) {
    return false;
  }
}

// A package's pictures and where each lies in the entries block.
struct Source {
  std::vector<Bytes> pictures;
  std::vector<int64_t> at;  // in the entries block
  Bytes inner;
};

// Picture 3's bytes begin at a multiple of 8 in the entries block, so that a
// cipher block can hold its first bytes and none of picture 2's.
Source makeSource(int damagedPicture = 0) {
  Source s;
  const int sizes[kPictures] = {150, 120, 170, 100, 140, 130};
  for (int i = 0; i < kPictures; ++i) s.pictures.push_back(noisyJpeg(sizes[i], static_cast<uint32_t>(i + 1)));
  Bytes data;
  std::vector<TImageRecord> records;
  for (int i = 0; i < kPictures; ++i) {
    if (i == 2)
      while ((kDataAt + static_cast<int64_t>(data.size())) % 8 != 0) data.push_back(0);
    TImageRecord r;
    r.Offset = static_cast<int32_t>(data.size());
    r.Size = static_cast<int32_t>(s.pictures[i].size());
    r.Kind = i == 1 ? 0 : 1;
    r.Width = r.Height = sizes[i];
    r.setNameBytes("obraz" + std::to_string(i + 1));
    records.push_back(r);
    s.at.push_back(kDataAt + r.Offset);
    Bytes stored = s.pictures[i];
    if (i + 1 == damagedPicture) {
      // A byte flipped in the middle of the picture, at the first place from
      // there where the damage shows in a decode (not every flip does).
      size_t at = stored.size() / 2;
      for (;; ++at) {
        stored[at] ^= 0x5A;
        if (!decodesCleanly(stored)) break;
        stored[at] ^= 0x5A;
      }
    }
    data.insert(data.end(), stored.begin(), stored.end());
  }
  MemoryStream inner;
  inner.writeI32(kPictures);
  for (const TImageRecord& r : records) {
    const auto b = r.encode();
    inner.write(b.data(), TImageRecord::kSize);
  }
  inner.writeI32(static_cast<int32_t>(data.size()));
  inner.write(data.data(), static_cast<int64_t>(data.size()));
  s.inner = inner.toVector();
  return s;
}

enum class Mode { Plain, Compressed, Encrypted, EncryptedCompressed, Sealed, SealedCompressed };
bool compressedMode(Mode m) {
  return m == Mode::Compressed || m == Mode::EncryptedCompressed || m == Mode::SealedCompressed;
}
bool encryptedMode(Mode m) { return m == Mode::Encrypted || m == Mode::EncryptedCompressed; }
bool sealedMode(Mode m) { return m == Mode::Sealed || m == Mode::SealedCompressed; }

Bytes saveFile(Mode mode, const Bytes& inner) {
  TQuavStreams container;
  container.SetCompressed(compressedMode(mode));
  container.SetEncrypted(encryptedMode(mode));
  container.SetSealed(sealedMode(mode));
  container.SetSealingCost(SealCost::Lowest());
  if (mode != Mode::Plain && mode != Mode::Compressed) container.SetKey(kKey);
  MemoryStream in(inner);
  container.AddStream(PayloadEntryName, in);
  MemoryStream out;
  container.SaveToStream(out);
  return out.toVector();
}

// What the decoder yields of a compressed payload of which only the first
// available bytes are there: the length of the sound prefix.
int64_t decodedFrom(const Bytes& compressed, int64_t available) {
  MemoryStream in(std::span<const uint8_t>(compressed.data(), static_cast<size_t>(available)));
  MemoryStream out;
  QuavStreamRoutines::DecompressUpToDamage(in, out, Salvage::kMaxOutput);
  return out.size();
}

enum class Damage { None, FlipInPicture, RecordsDestroyed, Cut, FlippedCipherBlock, FlippedSealedChunk };

struct Case {
  const char* name;
  Mode mode;
  Damage damage;
};

// The recovered pictures, each matched to the source picture it equals byte
// for byte; a recovered picture that equals none is a failure.
std::set<int> recoveredSet(const Salvage& salvage, const Source& source) {
  std::set<int> found;
  for (const SalvagedPicture& p : salvage.pictures()) {
    if (p.state != SalvagedPicture::State::Recovered) continue;
    const auto bytes = salvage.bytesOf(p);
    int match = 0;
    for (int i = 0; i < kPictures; ++i)
      if (std::equal(bytes.begin(), bytes.end(), source.pictures[i].begin(), source.pictures[i].end()))
        match = i + 1;
    EXPECT_NE(match, 0) << "picture " << p.number << " was recovered with bytes of no source picture";
    EXPECT_TRUE(found.insert(match).second) << "picture " << match << " recovered twice";
  }
  return found;
}

// Pictures whose bytes end within the first `available` bytes of the entries
// block.
std::set<int> endingWithin(const Source& source, int64_t available) {
  std::set<int> out;
  for (int i = 0; i < kPictures; ++i)
    if (source.at[i] + static_cast<int64_t>(source.pictures[i].size()) <= available) out.insert(i + 1);
  return out;
}

std::set<int> allBut(int skipped) {
  std::set<int> out;
  for (int i = 1; i <= kPictures; ++i)
    if (i != skipped) out.insert(i);
  return out;
}

TEST(Salvage, RecoversExactlyTheIntactPicturesForEveryModeAndDamage) {
  const Case cases[] = {
      {"plain whole", Mode::Plain, Damage::None},
      {"compressed whole", Mode::Compressed, Damage::None},
      {"encrypted whole", Mode::Encrypted, Damage::None},
      {"encrypted compressed whole", Mode::EncryptedCompressed, Damage::None},
      {"sealed whole", Mode::Sealed, Damage::None},
      {"sealed compressed whole", Mode::SealedCompressed, Damage::None},
      {"plain, flip in a picture", Mode::Plain, Damage::FlipInPicture},
      {"compressed, flip in a picture", Mode::Compressed, Damage::FlipInPicture},
      {"sealed, flip in a picture", Mode::Sealed, Damage::FlipInPicture},
      {"plain, records destroyed", Mode::Plain, Damage::RecordsDestroyed},
      {"compressed, records destroyed", Mode::Compressed, Damage::RecordsDestroyed},
      {"encrypted, records destroyed", Mode::Encrypted, Damage::RecordsDestroyed},
      {"plain, cut", Mode::Plain, Damage::Cut},
      {"compressed, cut", Mode::Compressed, Damage::Cut},
      {"encrypted, cut", Mode::Encrypted, Damage::Cut},
      {"encrypted compressed, cut", Mode::EncryptedCompressed, Damage::Cut},
      {"encrypted, flipped cipher block", Mode::Encrypted, Damage::FlippedCipherBlock},
      {"sealed, cut", Mode::Sealed, Damage::Cut},
      {"sealed compressed, cut", Mode::SealedCompressed, Damage::Cut},
      {"sealed, flipped chunk", Mode::Sealed, Damage::FlippedSealedChunk},
  };
  const Source clean = makeSource();
  const Source flipped = makeSource(3);
  // The compressed form of the entries block, as every compressed mode holds it.
  const Bytes plainCompressed = saveFile(Mode::Compressed, clean.inner);
  const Bytes compressed(plainCompressed.begin() + 2, plainCompressed.end());
  constexpr int64_t kSealedChunk = SealedStream::kChunkBytes + SealedStream::kChunkOverhead;

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Source& source = c.damage == Damage::FlipInPicture ? flipped : clean;
    Bytes inner = source.inner;
    if (c.damage == Damage::RecordsDestroyed) {
      std::fill(inner.begin(), inner.begin() + 4 + 32 * kPictures, uint8_t{0xA7});
    }
    Bytes file = saveFile(c.mode, inner);
    std::set<int> expected = allBut(0);
    const auto cutAt = static_cast<int64_t>(file.size()) * 6 / 10;

    switch (c.damage) {
      case Damage::None:
      case Damage::RecordsDestroyed:
        break;
      case Damage::FlipInPicture:
        expected = allBut(3);
        break;
      case Damage::Cut:
        file.resize(static_cast<size_t>(cutAt));
        if (sealedMode(c.mode)) {
          const int64_t opened =
              (cutAt - SealedStream::kPrefixBytes) / kSealedChunk * SealedStream::kChunkBytes;
          expected = endingWithin(source, compressedMode(c.mode) ? decodedFrom(compressed, opened) : opened);
        } else if (compressedMode(c.mode)) {
          const int64_t payload = encryptedMode(c.mode) ? (cutAt - 2) / 8 * 8 : cutAt - 2;
          expected = endingWithin(source, decodedFrom(compressed, payload));
        } else {
          expected = endingWithin(source, encryptedMode(c.mode) ? (cutAt - 2) / 8 * 8 : cutAt - 2);
        }
        break;
      case Damage::FlippedCipherBlock:
        file[static_cast<size_t>(2 + source.at[2] + 3)] ^= 0x01;  // the block holding picture 3's first bytes
        expected = allBut(3);
        break;
      case Damage::FlippedSealedChunk:
        file[static_cast<size_t>(SealedStream::kPrefixBytes + kSealedChunk + 100)] ^= 0x01;
        expected = endingWithin(source, SealedStream::kChunkBytes);
        break;
    }
    // Every cut case still leaves something, and loses something.
    if (c.damage == Damage::Cut || c.damage == Damage::FlippedSealedChunk) {
      EXPECT_FALSE(expected.empty());
      EXPECT_LT(expected.size(), static_cast<size_t>(kPictures));
    }

    int asked = 0;
    const Salvage salvage(MemoryStream(file), [&](TQuavStreams::KeyMode mode) {
      ++asked;
      EXPECT_EQ(mode, sealedMode(c.mode) ? TQuavStreams::KeyMode::Sealed : TQuavStreams::KeyMode::Encrypted);
      return kKey;
    });
    EXPECT_EQ(asked, encryptedMode(c.mode) || sealedMode(c.mode) ? 1 : 0);
    EXPECT_EQ(recoveredSet(salvage, source), expected);
    EXPECT_EQ(salvage.whole(), c.damage == Damage::None);
    EXPECT_EQ(salvage.compressed(), compressedMode(c.mode));
    EXPECT_EQ(salvage.recoveredCount(), static_cast<int64_t>(expected.size()));
    // Every picture the package counts has its line; found pictures only
    // where the records are gone.
    if (c.damage == Damage::RecordsDestroyed) {
      EXPECT_EQ(salvage.knownCount(), kPictures);
      for (const SalvagedPicture& p : salvage.pictures()) EXPECT_TRUE(p.found);
    } else {
      EXPECT_EQ(salvage.knownCount(), kPictures);
      for (const SalvagedPicture& p : salvage.pictures()) {
        EXPECT_FALSE(p.found);
        if (p.state == SalvagedPicture::State::Recovered) {
          EXPECT_EQ(p.record.nameBytes(), "obraz" + std::to_string(p.number));
        }
      }
    }
  }
}

TEST(Salvage, TellsDamagedFromLostAndNamesFilesAsExtractDoes) {
  const Source source = makeSource(2);
  Bytes file = saveFile(Mode::Plain, source.inner);
  file.resize(static_cast<size_t>(2 + source.at[4] + 10));  // through picture 5's first bytes
  const Salvage salvage(MemoryStream(file), {});
  ASSERT_EQ(salvage.pictures().size(), static_cast<size_t>(kPictures));
  using State = SalvagedPicture::State;
  const State states[kPictures] = {State::Recovered, State::Damaged, State::Recovered,
                                   State::Recovered, State::Lost,    State::Lost};
  for (int i = 0; i < kPictures; ++i) {
    EXPECT_EQ(salvage.pictures()[i].state, states[i]) << i + 1;
    EXPECT_EQ(salvage.pictures()[i].number, i + 1);
  }
  EXPECT_EQ(Salvage::fileNameOf(salvage.pictures()[0]), "001-obraz1.jpg");
  EXPECT_EQ(Salvage::fileNameOf(salvage.pictures()[1]), "002-obraz2.bmp");

  // A picture stored from a BMP file is written as the BMP extract writes.
  const Source clean = makeSource();
  const Salvage whole(MemoryStream(saveFile(Mode::Plain, clean.inner)), {});
  PackageStore store;
  MemoryStream inner(clean.inner);
  store.ChargerUnPaquet(std::move(inner), "a.pak");
  MemoryStream fromStore, fromSalvage;
  store.writePictureInSourceFormat(*store.picture(2), fromStore);
  whole.writeInSourceFormat(whole.pictures()[1], fromSalvage);
  EXPECT_GT(fromStore.size(), 54);
  EXPECT_EQ(fromStore.toVector(), fromSalvage.toVector());
}

TEST(Salvage, RecordsCutOffAreOneLineAndFoundPicturesComeAfterTheCount) {
  const Source source = makeSource();
  // The count says 6, the records of pictures 4..6 are destroyed, and the
  // inner package stops being a package after record 3.
  Bytes inner = source.inner;
  std::fill(inner.begin() + 4 + 32 * 3, inner.begin() + 4 + 32 * kPictures + 4, uint8_t{0xFF});
  const Salvage salvage(MemoryStream(saveFile(Mode::Plain, inner)), {});
  std::set<int> recovered = recoveredSet(salvage, source);
  EXPECT_EQ(recovered, allBut(0));
  std::vector<int32_t> foundNumbers;
  for (const SalvagedPicture& p : salvage.pictures())
    if (p.found) foundNumbers.push_back(p.number);
  // Pictures 4..6 are found by their structure; their records are damaged.
  EXPECT_EQ(foundNumbers, (std::vector<int32_t>{7, 8, 9}));

  // Records counted past the end of what survived make one line.
  Bytes cut = saveFile(Mode::Plain, source.inner);
  cut.resize(2 + kInnerAt + 4 + 32 * 2 + 5);
  const Salvage short_(MemoryStream(cut), {});
  ASSERT_EQ(short_.pictures().size(), 3u);
  EXPECT_EQ(short_.pictures()[2].number, 3);
  EXPECT_EQ(short_.pictures()[2].lastNumber, kPictures);
  EXPECT_EQ(short_.pictures()[2].state, SalvagedPicture::State::Lost);
  EXPECT_EQ(short_.knownCount(), kPictures);
  EXPECT_EQ(short_.recoveredCount(), 0);
}

TEST(Salvage, RecoveredPackageOpensAsANewPackage) {
  const Source source = makeSource(4);
  const Salvage salvage(MemoryStream(saveFile(Mode::Compressed, source.inner)), {});
  MemoryStream inner;
  salvage.recoveredPackage(inner);
  PackageStore store;
  store.ChargerUnPaquet(std::move(inner), "uszkodzony.pak");
  ASSERT_EQ(store.count(), kPictures - 1);
  EXPECT_EQ(store.picture(3)->nameBytes(), "obraz3");
  EXPECT_EQ(store.picture(4)->nameBytes(), "obraz5");
  const auto bytes = store.pictureBytes(4);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), source.pictures[4].begin(), source.pictures[4].end()));
}

TEST(Salvage, AWrongKeyOrNoPackageRecoversNothing) {
  const Source source = makeSource();
  for (const Mode mode : {Mode::Encrypted, Mode::Sealed}) {
    const Salvage salvage(MemoryStream(saveFile(mode, source.inner)),
                          [](TQuavStreams::KeyMode) { return std::string("inne-hasło"); });
    EXPECT_EQ(salvage.recoveredCount(), 0);
    EXPECT_FALSE(salvage.whole());
  }
  for (const Bytes& junk : {Bytes{}, Bytes{0x20}, test::randomBytes(5000, 7)}) {
    const Salvage salvage(MemoryStream(junk), {});
    EXPECT_EQ(salvage.recoveredCount(), 0);
    EXPECT_FALSE(salvage.whole());
  }
}

// A sealed file's key, derived again for the salvage, is told as work of
// unknown length, and a stop asked for there gives the salvage up.
TEST(Salvage, ASealedKeysDerivationIsToldAndCanBeStopped) {
  const Source source = makeSource();
  const Bytes sealed = saveFile(Mode::Sealed, source.inner);
  const auto key = [](TQuavStreams::KeyMode) { return std::string(kKey); };
  int told = 0;
  const ProgressHook goOn = [&told](int64_t done, int64_t total) {
    told += done == 0 && total == 0 ? 1 : 1000;
    return true;
  };
  const Salvage salvage(MemoryStream(sealed), key, Salvage::kMaxOutput, &goOn);
  EXPECT_TRUE(salvage.whole());
  EXPECT_GE(told, 1);
  EXPECT_LT(told, 1000);  // nothing but (0, 0)
  const ProgressHook stop = [](int64_t, int64_t) { return false; };
  EXPECT_THROW(Salvage(MemoryStream(sealed), key, Salvage::kMaxOutput, &stop), EOperationCancelled);
}

// --- The structure walk -------------------------------------------------------

TEST(JpegWalk, FindsTheEndThroughStuffedBytesRestartMarkersAndEmbeddedPictures) {
  test::JpegSpec made;
  made.width = 64;
  made.height = 48;
  made.restartInterval = 2;
  made.pixel = [](int x, int y) { return test::Rgb{static_cast<uint8_t>(x * 37 ^ y * 11), 255, 0}; };
  const Bytes withRestarts = test::makeJpeg(made);
  // Stuffed bytes (FF 00) and restart markers are inside its scan.
  int restarts = 0, stuffed = 0;
  for (size_t i = 0; i + 1 < withRestarts.size(); ++i) {
    if (withRestarts[i] != 0xFF) continue;
    restarts += withRestarts[i + 1] >= 0xD0 && withRestarts[i + 1] <= 0xD7;
    stuffed += withRestarts[i + 1] == 0x00;
  }
  ASSERT_GT(restarts, 0);
  ASSERT_GT(stuffed, 0);

  // A picture with a whole JPEG (a thumbnail) inside an APP1 segment.
  const Bytes thumbnail = test::makeJpeg({});
  Bytes withThumbnail = {0xFF, 0xD8, 0xFF, 0xE1};
  const size_t segment = thumbnail.size() + 2;
  withThumbnail.push_back(static_cast<uint8_t>(segment >> 8));
  withThumbnail.push_back(static_cast<uint8_t>(segment));
  withThumbnail.insert(withThumbnail.end(), thumbnail.begin(), thumbnail.end());
  const Bytes body = test::makeJpeg({});
  withThumbnail.insert(withThumbnail.end(), body.begin() + 2, body.end());

  for (const Bytes& jpeg : {withRestarts, withThumbnail, test::makeJpeg({.progressive = true})}) {
    Bytes bytes = jpeg;
    const Bytes tail = test::randomBytes(300, 3);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    const JpegWalk walk = walkJpeg(bytes);
    EXPECT_EQ(walk.length, jpeg.size());
    EXPECT_EQ(walk.reached, jpeg.size());
  }

  // Not a stream: cut anywhere, a stray byte where a marker belongs, a
  // nested start of image, no frame before the scan, a length below 2.
  for (size_t cut : {size_t{2}, size_t{20}, withRestarts.size() / 2, withRestarts.size() - 1})
    EXPECT_EQ(walkJpeg(std::span(withRestarts).first(cut)).length, 0u) << cut;
  EXPECT_EQ(walkJpeg(Bytes{0xFF, 0xD8, 0x00, 0xFF, 0xD9}).length, 0u);
  EXPECT_EQ(walkJpeg(Bytes{0xFF, 0xD8, 0xFF, 0xD8, 0xFF, 0xD9}).length, 0u);
  EXPECT_EQ(walkJpeg(Bytes{0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0x11, 0xFF, 0xD9}).length, 0u);
  EXPECT_EQ(walkJpeg(Bytes{0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x01, 0xFF, 0xD9}).length, 0u);
  EXPECT_EQ(walkJpeg(Bytes{0xFF, 0xD9}).reached, 1u);
  // A scan whose data runs to the end was read to the end.
  EXPECT_EQ(walkJpeg(std::span(withRestarts).first(withRestarts.size() - 2)).reached,
            withRestarts.size() - 2);
}

TEST(JpegImage, DecodesCleanlyOnlyWithoutAnyWarning) {
  const Bytes jpeg = noisyJpeg(64, 9);
  EXPECT_TRUE(decodesCleanly(jpeg));
  Bytes cut(jpeg.begin(), jpeg.end() - 200);  // decodes with a warning: the data ends early
  EXPECT_FALSE(decodesCleanly(cut));
  JpegImage image;
  image.loadFromBytes(cut);
  EXPECT_NO_THROW(image.decodeAndDiscard());
  EXPECT_GT(image.lastDecodeWarnings(), 0);
}

// --- The partial readers -----------------------------------------------------

TEST(DecompressUpToDamage, YieldsASoundPrefixOfThePayloadWhereverTheStreamIsCut) {
  const Bytes payload = test::textBytes(100000);
  MemoryStream in(payload);
  MemoryStream packed;
  QuavStreamRoutines::CompressStream(in, packed);
  const Bytes stream = packed.toVector();
  int64_t previous = 0;
  for (size_t cut = 4; cut <= stream.size(); cut += stream.size() / 37 + 1) {
    MemoryStream source(std::span<const uint8_t>(stream.data(), cut));
    MemoryStream out;
    const bool whole = QuavStreamRoutines::DecompressUpToDamage(source, out, Salvage::kMaxOutput);
    EXPECT_FALSE(whole) << cut;
    ASSERT_LE(out.size(), static_cast<int64_t>(payload.size()));
    EXPECT_TRUE(std::equal(out.data(), out.data() + out.size(), payload.begin())) << cut;
    EXPECT_GE(out.size(), previous) << cut;
    previous = out.size();
    // The regular decoder refuses the same stream and keeps less.
    MemoryStream refused(std::span<const uint8_t>(stream.data(), cut));
    MemoryStream kept;
    EXPECT_ANY_THROW(QuavStreamRoutines::DecompressStream(refused, kept));
    EXPECT_LE(kept.size(), out.size());
  }
  EXPECT_GT(previous, 90000);
  MemoryStream source(stream);
  MemoryStream out;
  EXPECT_TRUE(QuavStreamRoutines::DecompressUpToDamage(source, out, Salvage::kMaxOutput));
  EXPECT_EQ(out.toVector(), payload);
  // A limit stops it short, and says so.
  MemoryStream again(stream);
  MemoryStream limited;
  EXPECT_FALSE(QuavStreamRoutines::DecompressUpToDamage(again, limited, 1000));
  EXPECT_EQ(limited.size(), 1000);
}

TEST(SealedOpenUpToDamage, HandsOutOnlyAuthenticatedChunksInOrder) {
  const Bytes payload = test::randomBytes(3 * SealedStream::kChunkBytes + 500, 5);
  SealedStream::Sealer sealer({0x20, SealedStream::kSealedFlag}, kKey, SealCost::Lowest());
  MemoryStream in(payload);
  MemoryStream sealedFile;
  sealer.Seal(in, sealedFile, nullptr);
  const Bytes file = sealedFile.toVector();
  constexpr int64_t kSealedChunk = SealedStream::kChunkBytes + SealedStream::kChunkOverhead;
  struct Row {
    const char* name;
    Bytes file;
    int64_t expected;
    bool whole;
  };
  Bytes flipped = file;
  flipped[SealedStream::kPrefixBytes + 2 * kSealedChunk + 7] ^= 0x80;
  Bytes flippedPrefix = file;
  flippedPrefix[12] ^= 0x01;  // the salt: every chunk fails
  Bytes longer = file;
  longer.push_back(0);
  const Row rows[] = {
      {"whole", file, static_cast<int64_t>(payload.size()), true},
      {"cut inside chunk 3",
       Bytes(file.begin(), file.begin() + SealedStream::kPrefixBytes + 2 * kSealedChunk + 9),
       2 * SealedStream::kChunkBytes, false},
      {"cut at a chunk boundary",
       Bytes(file.begin(), file.begin() + SealedStream::kPrefixBytes + kSealedChunk),
       SealedStream::kChunkBytes, false},
      {"flip in chunk 3", flipped, 2 * SealedStream::kChunkBytes, false},
      {"prefix changed", flippedPrefix, 0, false},
      // The last chunk, one byte longer, no longer authenticates.
      {"a byte added", longer, 3 * SealedStream::kChunkBytes, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MemoryStream plain;
    EXPECT_EQ(SealedStream::OpenUpToDamage(row.file, kKey, plain), row.whole);
    ASSERT_EQ(plain.size(), row.expected);
    EXPECT_TRUE(std::equal(plain.data(), plain.data() + plain.size(), payload.begin()));
  }
  MemoryStream plain;
  EXPECT_FALSE(SealedStream::OpenUpToDamage(file, "inne", plain));
  EXPECT_EQ(plain.size(), 0);
  Bytes badVersion = file;
  badVersion[2] = 2;
  EXPECT_THROW(SealedStream::OpenUpToDamage(badVersion, kKey, plain), ESealBroken);
}

}  // namespace
}  // namespace kadrix
