// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/PackageThumbnail.h"

// Qt
#include <QSize>

// Standard
#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

// Local
#include "container/QuavStreamRoutines.h"
#include "container/SealedStream.h"
#include "platform/ExifOrientation.h"
#include "platform/JpegImage.h"
#include "platform/MemoryStream.h"
#include "platform/Stream.h"
#include "store/PackageHeader.h"
#include "store/PackageStore.h"

namespace kadrix {

namespace {

using Outcome = PackageThumbnail::Outcome;

using PackageHeader::kCompressedFlag;
using PackageHeader::kEncryptedFlag;
using PackageHeader::kSignature;
// Each record of the inner package takes this many bytes: the payload is the count (4 bytes),
// count records, DataSize (4 bytes), then the data, so the data starts at payload + 8 + 32 ×
// count.
constexpr int64_t kRecordSize = 32;

// Raised inside this file only: the file is not what it says.
struct Refused {
  // Carried to thumbnailOfPackage, which turns it into the result's outcome instead of letting the
  // exception out.
  Outcome outcome;
};

// A stream too short for four more bytes counts as Damaged here rather than raising the stream's
// own read error.
int32_t readI32(Stream& s) {
  if (s.remaining() < 4) throw Refused{Outcome::Damaged};
  return s.readI32();
}

// The first picture's JPEG bytes in the entries block read from s (its
// position at the block's start): the last entry named as the package's,
// then its first record's range. Entries are skipped by seeking.
std::vector<uint8_t> firstPicture(Stream& s) {
  uint8_t signature[8];
  // Twelve bytes: the 8-byte signature and the 4-byte entry count.
  if (s.remaining() < 12) throw Refused{Outcome::Damaged};
  s.readBuffer(signature, 8);
  if (std::memcmp(signature, kSignature, 8) != 0) throw Refused{Outcome::Damaged};
  const int32_t entries = s.readI32();
  if (entries < 0) throw Refused{Outcome::Damaged};
  std::optional<int64_t> payload;
  int64_t payloadSize = 0;
  for (int32_t i = 0; i < entries; ++i) {
    if (s.remaining() < 2) throw Refused{Outcome::Damaged};
    const uint16_t nameLength = s.readU16();
    // The name and the 4-byte size that follows it must both fit in what is left.
    if (s.remaining() < int64_t{nameLength} + 4) throw Refused{Outcome::Damaged};
    std::vector<uint8_t> name(nameLength);
    if (nameLength > 0) s.readBuffer(name.data(), nameLength);
    const int32_t size = s.readI32();
    // Bounding size by what remains keeps the seek past this entry inside the stream.
    if (size < 0 || size > s.remaining()) throw Refused{Outcome::Damaged};
    // A later entry with the payload's name replaces an earlier one, so the last one wins.
    if (PackageHeader::isPayloadName(name)) {
      payload = s.position();
      payloadSize = size;
    }
    s.seek(s.position() + size);
  }
  if (!payload) throw Refused{Outcome::Damaged};

  // The inner package: its count, the first record, DataSize, the range.
  s.seek(*payload);
  const int32_t count = readI32(s);
  // The records and the two 4-byte counts must fit in the payload: a payload of 1000 bytes allows
  // at most (1000 − 8) / 32 = 31 records.
  if (count < 0 || count > (payloadSize - 8) / kRecordSize) throw Refused{Outcome::Damaged};
  if (count == 0) throw Refused{Outcome::Empty};
  // The first record starts right after the count; its first two fields are its offset and size.
  const int32_t offset = readI32(s);
  const int32_t size = readI32(s);
  s.seek(*payload + 4 + kRecordSize * count);
  const int32_t dataSize = readI32(s);
  const int64_t dataStart = *payload + 8 + kRecordSize * count;
  if (dataSize < 0 || dataSize > *payload + payloadSize - dataStart) throw Refused{Outcome::Damaged};
  // A first picture of zero bytes is refused as damaged, as is a range past DataSize.
  if (offset < 0 || size <= 0 || int64_t{offset} + size > dataSize) throw Refused{Outcome::Damaged};
  // Checked before the buffer is allocated, so a huge size stated in the record allocates nothing.
  if (size > PackageThumbnail::kMaxPictureBytes) throw Refused{Outcome::TooLarge};
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  s.seek(dataStart + offset);
  s.readBuffer(bytes.data(), size);
  return bytes;
}

// The picture decoded at the decoder's largest reduction that still gives
// the size it is shown at, upright.
QImage decodeForThumbnail(std::span<const uint8_t> jpeg, int size) {
  JpegHeader header;
  try {
    header = ReadJpegHeader(jpeg);
  } catch (const EJpegError&) {
    throw Refused{Outcome::Damaged};
  }
  if (header.width <= 0 || header.height <= 0) throw Refused{Outcome::Damaged};
  // The full-size pixel count is checked from the header alone, before any decoding.
  if (int64_t{header.width} * header.height > PackageThumbnail::kMaxPixels) throw Refused{Outcome::TooLarge};
  // The size it is shown at, as the final scaling fits it (never enlarged).
  QSize wanted(header.width, header.height);
  // Only shrinks: 4000×3000 at size 256 gives 256×192, while 100×80 stays as it is.
  if (wanted.width() > size || wanted.height() > size) wanted.scale(size, size, Qt::KeepAspectRatio);
  // expandedTo keeps both sides at least 1, in case scaling a very thin picture rounds one side to
  // 0.
  const int denom = JpegScaleDenomFor(header.width, header.height, wanted.expandedTo(QSize(1, 1)));
  const QSize scaled = JpegScaledSize(header.width, header.height, denom);
  // A second limit, on what the decoder will actually produce at this reduction.
  if (int64_t{scaled.width()} * scaled.height() > PackageThumbnail::kMaxScaledPixels)
    throw Refused{Outcome::TooLarge};

  QImage picture;
  size_t stride = 0;
  try {
    DecodeJpegBands(
        jpeg,
        [&](int width, int height, bool gray) {
          // The decoder's scaled dimensions arrive here first; a null image (allocation failed)
          // becomes std::bad_alloc, which is not caught in this file.
          picture = QImage(width, height, gray ? QImage::Format_Grayscale8 : QImage::Format_BGR888);
          if (picture.isNull()) throw std::bad_alloc();
          // Samples come packed at 1 or 3 bytes per pixel, while scanLine may be padded, so rows
          // are copied one at a time.
          stride = static_cast<size_t>(width) * (gray ? 1 : 3);
        },
        [&](int top, int rows, const uint8_t* samples) {
          for (int i = 0; i < rows; ++i) std::memcpy(picture.scanLine(top + i), samples + stride * i, stride);
        },
        nullptr, denom);
  } catch (const EJpegError&) {
    throw Refused{Outcome::Damaged};
  }
  // The EXIF orientation is applied after decoding, to the reduced bitmap.
  return orientUpright(picture, header.orientation);
}

}  // namespace

PackageThumbnail thumbnailOfPackage(Stream& file, int size) {
  PackageThumbnail result;
  size = std::clamp(size, 1, PackageThumbnail::kMaxSize);
  try {
    file.seek(0);
    // The first two bytes are the compression flag and the protection flag.
    if (file.size() < 2) throw Refused{Outcome::Damaged};
    const uint8_t compressed = file.readU8();
    const uint8_t protection = file.readU8();
    // Encrypted and sealed files are refused before anything else is read.
    if (protection == kEncryptedFlag || protection == SealedStream::kSealedFlag)
      throw Refused{Outcome::Protected};
    std::vector<uint8_t> jpeg;
    if (compressed == kCompressedFlag) {
      MemoryStream expanded;
      // Expansion stops at damage or at kMaxExpanded; a cut-short result then fails firstPicture's
      // length checks and is reported as Damaged.
      QuavStreamRoutines::DecompressUpToDamage(file, expanded, PackageThumbnail::kMaxExpanded);
      expanded.seek(0);
      jpeg = firstPicture(expanded);
    } else {
      jpeg = firstPicture(file);
    }
    const QImage upright = decodeForThumbnail(jpeg, size);
    // The reduced decode may still be larger than size, so a final smooth scale fits it; a picture
    // already small enough is kept and never enlarged.
    result.image = upright.width() <= size && upright.height() <= size
                       ? upright
                       : upright.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (result.image.isNull()) throw std::bad_alloc();
    result.outcome = Outcome::Made;
  } catch (const Refused& refused) {
    // Only Refused and EReadError become outcomes; any other exception, std::bad_alloc included,
    // passes out to the caller.
    result.outcome = refused.outcome;
  } catch (const EReadError&) {
    // The file ends inside what it says it holds.
    result.outcome = Outcome::Damaged;
  }
  return result;
}

}  // namespace kadrix
