// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Salvage.h"

// Standard
#include <algorithm>
#include <cstring>
#include <map>
#include <new>

// Local
#include "container/Blowfish.h"
#include "container/EWeakKey.h"
#include "container/QuavStreamRoutines.h"
#include "container/SealedStream.h"
#include "platform/Endian.h"
#include "platform/JpegExtent.h"
#include "platform/JpegImage.h"
#include "platform/Messages.h"
#include "store/InnerPackage.h"
#include "store/PackageHeader.h"
#include "store/PackageStore.h"
#include "store/PictureCheck.h"
#include "store/PictureExport.h"

namespace kadrix {

namespace {

using PackageHeader::kCompressedFlag;
using PackageHeader::kEncryptedFlag;
using PackageHeader::kSignature;
// The entries list starts with an 8-byte signature and a 32-bit entry count, read at offset 8. The
// inner package holds a 4-byte picture count before its records and a 4-byte DataSize after them.
constexpr int64_t kEntriesHeader = 8 + 4;  // signature and entry count
constexpr int64_t kInnerHeader = 8;        // picture count and DataSize

}  // namespace

// The steps run in a fixed order: the payload is opened, its entries and records are read, and
// then, only when anything was damaged, pictures are searched for by their structure. Each step
// reads what the one before left in payload_.
Salvage::Salvage(MemoryStream&& file, const KeyAsker& askKey, int64_t maxOutput,
                 const ProgressHook* progress) {
  // The caller's bytes move into a local and are released after openPayload, before the package is
  // read.
  MemoryStream bytes;
  bytes.swap(file);
  openPayload(bytes, askKey, maxOutput, progress);
  bytes.clear();
  readPackage();
  bool allRecovered = true;
  for (const SalvagedPicture& p : pictures_)
    allRecovered = allRecovered && p.state == SalvagedPicture::State::Recovered;
  // Pictures are searched for by their structure only when something was
  // damaged: in a whole package the records alone say what it holds.
  if (!payloadWhole_ || !structureWhole_ || !allRecovered) searchPictures();
  // Counted again, because searchPictures can recover a record's picture or add found ones that
  // are damaged.
  allRecovered = true;
  for (const SalvagedPicture& p : pictures_)
    allRecovered = allRecovered && p.state == SalvagedPicture::State::Recovered;
  whole_ = payloadWhole_ && structureWhole_ && allRecovered;
}

void Salvage::openPayload(MemoryStream& file, const KeyAsker& askKey, int64_t maxOutput,
                          const ProgressHook* progress) {
  // Fewer than two bytes cannot hold the two flag bytes. payload_ stays empty, and readPackage
  // then finds no signature.
  if (file.size() < 2) {
    payloadWhole_ = false;
    return;
  }
  // Byte 0 flags compression. Byte 1 flags either the compatible encryption or the sealed mode.
  compressed_ = file.data()[0] == kCompressedFlag;
  encrypted_ = file.data()[1] == kEncryptedFlag;
  sealed_ = file.data()[1] == SealedStream::kSealedFlag;

  MemoryStream payload;
  if (sealed_) {
    // Without askKey, an empty key is used. OpenUpToDamage keeps in payload what opened before the
    // damage and returns whether everything opened.
    const SecretBytes key = askKey ? askKey(TQuavStreams::KeyMode::Sealed) : SecretBytes();
    try {
      payloadWhole_ = SealedStream::OpenUpToDamage(file.bytes(), key.view(), payload, progress);
    } catch (const ESealBroken&) {
      payloadWhole_ = false;  // a prefix refused, or no key: nothing opens
    }
    file.clear();
  } else {
    // The two flag bytes are dropped, and the rest becomes the payload by a swap, not a copy.
    file.dropFront(2);
    payload.swap(file);
    if (encrypted_) {
      const SecretBytes key = askKey ? askKey(TQuavStreams::KeyMode::Encrypted) : SecretBytes();
      Blowfish cipher;
      // A key the cipher refuses: the payload was stored as it is.
      if (cipher.SetCipherKey(key.view())) {
        const int64_t size = payload.size();
        // The size is rounded down to whole cipher blocks. For example, 20 bytes with 8-byte
        // blocks gives 16, and the 4 bytes left over are cut.
        const int64_t whole = size / static_cast<int64_t>(Blowfish::kBlockSize) * Blowfish::kBlockSize;
        cipher.decryptBlocks(payload.data(), static_cast<size_t>(whole) / Blowfish::kBlockSize);
        // A part block at the end was never enciphered by a writer: the file
        // was cut, and those bytes mean nothing.
        if (whole < size) {
          payloadWhole_ = false;
          payload.setSize(whole);
        }
        // The last deciphered byte counts the padding bytes before it: with whole 16 and a last
        // byte of 3, 12 bytes are kept. A payload already cut keeps all its bytes, since its last
        // block need not be the final one.
        const int64_t padding = whole > 0 ? payload.data()[whole - 1] : 0;
        if (whole == 0 || padding > whole - 1 || padding > static_cast<int64_t>(Blowfish::kBlockSize)) {
          payloadWhole_ = false;  // the count is damaged: every byte is kept
        } else if (payloadWhole_) {
          payload.setSize(whole - padding - 1);
        }
      }
    }
  }

  if (compressed_) {
    MemoryStream decoded;
    payload.seek(0);
    // The payload is expanded up to maxOutput bytes, and decoding stops at the first fault.
    // Whatever was expanded before the fault is kept.
    if (!QuavStreamRoutines::DecompressUpToDamage(payload, decoded, maxOutput)) payloadWhole_ = false;
    payload.clear();
    payload.swap(decoded);
  }
  payload_.swap(payload);
  payload_.seek(0);
}

void Salvage::readPackage() {
  const uint8_t* p = payload_.data();
  const int64_t n = payload_.size();
  // A payload too short for the signature and count, or with another signature, has no entries to
  // read.
  if (n < kEntriesHeader || std::memcmp(p, kSignature, sizeof kSignature) != 0) {
    structureWhole_ = false;
    return;
  }
  const int32_t count = loadI32_le(p + 8);
  int64_t at = kEntriesHeader;
  int64_t innerAt = -1, innerAvailable = 0, innerDeclared = 0;
  bool entriesWhole = true;
  // Each entry is a 2-byte little-endian name length, the name, a 4-byte size, and its data. The
  // loop stops at the first entry not wholly present.
  for (int32_t i = 0; i < count; ++i) {
    if (n - at < 2) {
      entriesWhole = false;
      break;
    }
    const int64_t nameSize = p[at] | (p[at + 1] << 8);
    if (n - at - 2 < nameSize + 4) {
      entriesWhole = false;
      break;
    }
    const int32_t size = loadI32_le(p + at + 2 + nameSize);
    if (size < 0) {
      entriesWhole = false;
      break;
    }
    const int64_t dataAt = at + 2 + nameSize + 4;
    // The inner entry is noted before the cut is checked, so the records of a cut inner package
    // are still read from the bytes that survive.
    const int64_t available = std::min<int64_t>(size, n - dataAt);
    if (PackageHeader::isPayloadName({p + at + 2, static_cast<size_t>(nameSize)})) {
      innerAt = dataAt;  // of equal names, the last one's bytes count
      innerAvailable = available;
      innerDeclared = size;
    }
    if (available < size) {
      entriesWhole = false;
      break;
    }
    at = dataAt + size;
  }
  // A package without an inner entry is not whole even when its entries are.
  if (!entriesWhole || innerAt < 0) structureWhole_ = false;
  if (innerAt >= 0) readRecords(innerAt, innerAvailable, innerDeclared);
}

void Salvage::readRecords(int64_t innerAt, int64_t innerAvailable, int64_t innerDeclared) {
  const uint8_t* q = payload_.data() + innerAt;
  if (innerAvailable < 4) {
    structureWhole_ = false;
    return;
  }
  const int32_t count = loadI32_le(q);
  // A count the entry cannot hold is damage: no record can be placed.
  if (count < 0 || kInnerHeader + int64_t{count} * TImageRecord::kSize > innerDeclared) {
    structureWhole_ = false;
    return;
  }
  counted_ = count;
  // The layout is: count at 0, records from 4, DataSize after the last record, then the data
  // block.
  const int64_t dataSizeAt = 4 + int64_t{count} * TImageRecord::kSize;
  const int64_t dataAt = dataSizeAt + 4;
  dataAt_ = innerAt + dataAt;
  // The data block: its stated size when that is sound, cut to what survived.
  int64_t dataSize = -1;
  if (innerAvailable >= dataAt) {
    const int32_t stated = loadI32_le(q + dataSizeAt);
    // The stated size counts only when it fits in the entry's declared size after the start of the
    // data block.
    if (stated >= 0 && stated <= innerDeclared - dataAt) dataSize = stated;
  }
  if (dataSize < 0) structureWhole_ = false;
  const int64_t dataAvailable = std::max<int64_t>(0, innerAvailable - dataAt);
  // Only the records wholly present are decoded, and never more than count.
  const int64_t readable = std::min<int64_t>(count, (innerAvailable - 4) / TImageRecord::kSize);

  // One extra slot is kept for the placeholder of cut records.
  pictures_.reserve(static_cast<size_t>(readable) + 1);
  for (int32_t i = 0; i < readable; ++i) {
    SalvagedPicture picture;
    picture.number = picture.lastNumber = i + 1;
    picture.record = TImageRecord::decode(q + 4 + int64_t{i} * TImageRecord::kSize);
    const TImageRecord& r = picture.record;
    if (r.storedNameLength() > TImageRecord::kMaxNameLength) structureWhole_ = false;
    // Offset + Size is taken in 64 bits so it cannot overflow.
    const int64_t end = int64_t{r.Offset} + r.Size;
    // When dataSize is unknown (-1), the end is checked only against the bytes available.
    if (r.Offset < 0 || r.Size <= 0 || (dataSize >= 0 && end > dataSize)) {
      picture.state = SalvagedPicture::State::Damaged;  // the record points nowhere
      structureWhole_ = false;
    } else if (end > dataAvailable) {
      picture.state = SalvagedPicture::State::Lost;
    } else {
      picture.at = dataAt_ + r.Offset;
      picture.size = r.Size;
      const PictureCheck::Verdict verdict = PictureCheck::judge(
          {payload_.data() + picture.at, static_cast<size_t>(picture.size)}, QSize(r.Width, r.Height));
      picture.state =
          verdict.bytesWhole() ? SalvagedPicture::State::Recovered : SalvagedPicture::State::Damaged;
      // A whole picture under a record that states another size is saved,
      // but the package is not whole: verify would name that picture.
      if (verdict.fault == PictureCheck::Fault::Size) structureWhole_ = false;
    }
    pictures_.push_back(picture);
  }
  // A single placeholder stands for every record from readable + 1 to count: all of them Lost and
  // unnamed.
  if (readable < count) {
    SalvagedPicture cut;
    cut.number = static_cast<int32_t>(readable) + 1;
    cut.lastNumber = count;
    cut.state = SalvagedPicture::State::Lost;
    cut.record.Name = {};
    pictures_.push_back(cut);
  }
}

// Holds only for a range inside the payload whose bytes alone judge sound.
bool Salvage::provesWhole(int64_t at, int64_t size) const {
  if (at < 0 || size <= 0 || at + size > payload_.size()) return false;
  return PictureCheck::judge({payload_.data() + at, static_cast<size_t>(size)}).sound();
}

void Salvage::searchPictures() {
  // Records by the place their bytes begin, for a found picture that is one
  // of theirs. Only records whose data block is known are placed.
  std::multimap<int64_t, size_t> byStart;
  // The placeholder, whose number and lastNumber differ, and records with negative offsets are
  // never placed.
  if (dataAt_ >= 0) {
    for (size_t i = 0; i < pictures_.size(); ++i) {
      const SalvagedPicture& p = pictures_[i];
      if (p.number != p.lastNumber || p.record.Offset < 0) continue;
      byStart.emplace(dataAt_ + p.record.Offset, i);
    }
  }
  const uint8_t* const base = payload_.data();
  const int64_t n = payload_.size();
  // Found pictures are numbered after the stated count, so none of them takes a record's number.
  int32_t next = counted_;
  for (int64_t at = 0; at + 1 < n;) {
    // Each 0xFF byte may start a JPEG. n - at - 1 leaves room for the marker's second byte.
    const void* ff = std::memchr(base + at, 0xFF, static_cast<size_t>(n - at - 1));
    if (ff == nullptr) break;
    at = static_cast<const uint8_t*>(ff) - base;
    const JpegWalk walk = walkJpeg(std::span<const uint8_t>(base + at, static_cast<size_t>(n - at)));
    // No picture starts here, so the scan skips as far as the walk reached.
    if (walk.length == 0) {
      at += static_cast<int64_t>(walk.reached);
      continue;
    }
    const auto length = static_cast<int64_t>(walk.length);
    // A picture found where a record's bytes begin belongs to that record, or to every record
    // sharing that start.
    const auto [first, last] = byStart.equal_range(at);
    bool recordsOwn = false;
    bool alreadyRecovered = false;
    for (auto it = first; it != last; ++it) {
      recordsOwn = true;
      alreadyRecovered = alreadyRecovered || pictures_[it->second].state == SalvagedPicture::State::Recovered;
    }
    // A picture already recovered is not judged again. The scan still skips its length.
    if (!alreadyRecovered) {
      const bool whole = provesWhole(at, length);
      if (recordsOwn) {
        // The picture its record points at, whole though the record's size
        // or the data block's end said otherwise.
        if (whole) {
          for (auto it = first; it != last; ++it) {
            SalvagedPicture& p = pictures_[it->second];
            p.state = SalvagedPicture::State::Recovered;
            p.at = at;
            p.size = length;
          }
        }
      } else if (next < INT32_MAX) {
        SalvagedPicture picture;
        picture.number = picture.lastNumber = ++next;
        picture.found = true;
        picture.record.Kind = 1;
        // The length is capped so that it fits the record's 32-bit Size.
        picture.record.Size = static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX));
        if (whole) {
          picture.state = SalvagedPicture::State::Recovered;
          picture.at = at;
          picture.size = length;
          // A header that does not read leaves Width and Height as they were. The picture stays
          // Recovered.
          try {
            const JpegHeader header = ReadJpegHeader(bytesOf(picture));
            picture.record.Width = header.width;
            picture.record.Height = header.height;
          } catch (const EJpegError&) {
          }
        } else {
          picture.state = SalvagedPicture::State::Damaged;
        }
        pictures_.push_back(picture);
      }
    }
    // The scan resumes after the walked picture, so nothing is found inside another picture's
    // bytes.
    at += length;
  }
}

int64_t Salvage::recoveredCount() const {
  return std::count_if(pictures_.begin(), pictures_.end(),
                       [](const SalvagedPicture& p) { return p.state == SalvagedPicture::State::Recovered; });
}

int64_t Salvage::knownCount() const {
  int64_t total = 0;
  // The placeholder counts for every number it covers: numbers 4 to 10 add 7.
  for (const SalvagedPicture& p : pictures_) total += int64_t{p.lastNumber} - p.number + 1;
  return total;
}

std::span<const uint8_t> Salvage::bytesOf(const SalvagedPicture& picture) const {
  // Only Recovered pictures have bytes. Any other state gives an empty span.
  if (picture.state != SalvagedPicture::State::Recovered) return {};
  return {payload_.data() + picture.at, static_cast<size_t>(picture.size)};
}

QString Salvage::nameOf(const SalvagedPicture& picture) {
  // Found pictures have no name of their own, so they take the fixed name from Messages.
  return picture.found ? QString::fromUtf8(Messages::kFoundPictureName) : picture.record.nameText();
}

QString Salvage::fileNameOf(const SalvagedPicture& picture) {
  return pictureFileName(picture.number, nameOf(picture), picture.record.Kind);
}

void Salvage::writeInSourceFormat(const SalvagedPicture& picture, Stream& out) const {
  JpegImage jpeg;
  jpeg.loadFromBytes(bytesOf(picture));
  kadrix::writeInSourceFormat(jpeg, picture.record.Kind, out);
}

// Only Recovered pictures are kept, in their order in pictures_, with their bytes packed one after
// another from offset 0.
void Salvage::recoveredPackage(MemoryStream& inner) const {
  std::vector<const SalvagedPicture*> kept;
  int64_t dataSize = 0;
  for (const SalvagedPicture& p : pictures_) {
    if (p.state != SalvagedPicture::State::Recovered) continue;
    kept.push_back(&p);
    dataSize += p.size;
  }
  inner.clear();
  // The exact size is reserved from the count of pictures kept and their bytes.
  inner.reserve(InnerPackage::size(static_cast<int64_t>(kept.size()), dataSize));
  inner.writeI32(static_cast<int32_t>(kept.size()));
  int64_t offset = 0;
  for (const SalvagedPicture* p : kept) {
    TImageRecord r = p->record;
    // A found picture is stored under its number as its name.
    if (p->found) r.setNameBytes(std::to_string(p->number));
    r.Offset = static_cast<int32_t>(offset);
    r.Size = static_cast<int32_t>(p->size);
    const auto bytes = r.encode();
    inner.write(bytes.data(), TImageRecord::kSize);
    offset += p->size;
  }
  // DataSize follows the records, and the pictures' bytes follow DataSize in the same order as
  // their records.
  inner.writeI32(static_cast<int32_t>(dataSize));
  for (const SalvagedPicture* p : kept) inner.write(payload_.data() + p->at, p->size);
  // The stream is left at its start, so the caller reads the inner package from the beginning.
  inner.seek(0);
}

}  // namespace kadrix
