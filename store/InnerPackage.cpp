// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/InnerPackage.h"

// Standard
#include <algorithm>
#include <climits>

// Local
#include "platform/Endian.h"
#include "platform/Exceptions.h"
#include "store/PackageErrors.h"

namespace kadrix::InnerPackage {

namespace {

// 4 bytes of count in front of the records and 4 of DataSize after them.
constexpr int64_t kFixedBytes = 8;  // the count and DataSize
// How many records are taken apart between two words to progress.
constexpr int32_t kRecordsPerReport = 32768;

}  // namespace

// Computed in 64 bits, so a large count cannot overflow before size() compares the total with
// INT32_MAX.
int64_t headerSize(int64_t count) { return kFixedBytes + count * TImageRecord::kSize; }

int64_t size(int64_t count, int64_t dataSize) {
  const int64_t total = headerSize(count) + dataSize;
  // The container states the entry's size in a signed 32-bit field: a larger
  // package would be saved under a cut size, so it is not saved at all.
  if (total > INT32_MAX) throw ETooLarge(total);
  return total;
}

int32_t checkedCount(std::span<const uint8_t> bytes, int64_t total) {
  // Both must allow the 4-byte count: the package's size and the bytes actually given.
  if (total < 4 || bytes.size() < 4) throw EReadError();
  const int32_t count = loadI32_le(bytes.data());
  // The records and DataSize must fit after the count.
  if (count < 0 || int64_t{count} * TImageRecord::kSize + 4 > total - 4) {
    throw EPackageDamaged(EPackageDamaged::Fault::Count, count);
  }
  return count;
}

Decoded decodeHeader(std::span<const uint8_t> header, int64_t total, const ProgressHook& progress,
                     size_t leading) {
  // Progress starts at 0 before any check, so a hook sees the start even when the header is
  // refused.
  ProgressStream::report(progress, 0, total);
  const int32_t count = checkedCount(header, total);
  if (static_cast<int64_t>(header.size()) < headerSize(count)) throw EReadError();
  const uint8_t* p = header.data();
  Decoded out;
  // Leading slots come first and stay default; records points past them, so indices below are
  // picture numbers minus one.
  out.records.resize(leading + static_cast<size_t>(count));
  TImageRecord* const records = out.records.data() + leading;
  // Taken apart in runs, with a word to progress between.
  for (int32_t done = 0; done < count;) {
    // Records are decoded in runs of at most 32768: a count of 70000 gives runs of 32768, 32768
    // and 4464, with a report after each.
    const int32_t run = std::min(count - done, kRecordsPerReport);
    for (int32_t i = done; i < done + run; ++i) {
      records[i] = TImageRecord::decode(p + 4 + int64_t{i} * TImageRecord::kSize);
    }
    done += run;
    // The position reported is the count's 4 bytes plus every record decoded so far.
    ProgressStream::report(progress, 4 + int64_t{done} * TImageRecord::kSize, total);
  }
  for (int32_t i = 0; i < count; ++i) {
    if (records[i].storedNameLength() > TImageRecord::kMaxNameLength) {
      // The error names the picture by its 1-based number.
      throw EPackageDamaged(EPackageDamaged::Fault::NameLength, static_cast<int64_t>(i + 1));
    }
  }
  out.dataOffset = headerSize(count);
  // DataSize is the header's last 4 bytes, right after the records.
  const int32_t dataSize = loadI32_le(p + out.dataOffset - 4);
  // The block must end within total; bytes after it are allowed.
  if (dataSize < 0 || dataSize > total - out.dataOffset) {
    throw EPackageDamaged(EPackageDamaged::Fault::DataSize, dataSize);
  }
  for (int32_t i = 0; i < count; ++i) {
    const TImageRecord& r = records[i];
    // The sum is taken in 64 bits; a picture may end exactly at dataSize, so an empty picture
    // there passes.
    if (r.Offset < 0 || r.Size < 0 || int64_t{r.Offset} + r.Size > dataSize) {
      throw EPackageDamaged(EPackageDamaged::Fault::PictureRange, static_cast<int64_t>(i + 1));
    }
  }
  out.dataSize = dataSize;
  return out;
}

Decoded decode(std::span<const uint8_t> bytes, const ProgressHook& progress, size_t leading) {
  Decoded out = decodeHeader(bytes, static_cast<int64_t>(bytes.size()), progress, leading);
  // The span refers into bytes, so it is valid only as long as they are.
  out.data = bytes.subspan(static_cast<size_t>(out.dataOffset), static_cast<size_t>(out.dataSize));
  return out;
}

void encodeHeader(std::span<const TImageRecord> records, int32_t dataSize, uint8_t* out) {
  const auto count = static_cast<int32_t>(records.size());
  storeI32_le(out, count);
  for (int32_t i = 0; i < count; ++i)
    records[static_cast<size_t>(i)].encode(out + 4 + int64_t{i} * TImageRecord::kSize);
  // DataSize goes in the header's last 4 bytes, matching what decodeHeader reads.
  storeI32_le(out + headerSize(count) - 4, dataSize);
}

MemoryStream encode(std::span<const TImageRecord> records, std::span<const uint8_t> data) {
  // size() raises ETooLarge before anything is allocated, so the 32-bit casts below hold every
  // value.
  const int64_t total = size(static_cast<int64_t>(records.size()), static_cast<int64_t>(data.size()));
  MemoryStream out;
  out.reserve(total);
  uint8_t* header = out.extend(headerSize(static_cast<int64_t>(records.size())));
  encodeHeader(records, static_cast<int32_t>(data.size()), header);
  // The data is written from the stream's end, after the header.
  out.seek(out.size());
  out.write(data.data(), static_cast<int64_t>(data.size()));
  return out;
}

}  // namespace kadrix::InnerPackage
