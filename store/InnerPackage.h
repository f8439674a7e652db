// SPDX-License-Identifier: GPL-3.0-or-later
// InnerPackage: the one codec of the inner package (docs/FORMAT.md, "Inner
// package"): its count, the picture records, DataSize and the data block.
//
// decode() takes the bytes apart in place: it returns the records and where
// the data block lies in the bytes, and copies no picture byte. Every check
// is made before it returns, so a caller replaces its package only with a
// package that passed them all:
//   - fewer than 4 bytes: EReadError (cut off before the count);
//   - a count below 0 or more records than the bytes hold: EPackageDamaged
//     Count;
//   - a name length byte above 11: EPackageDamaged NameLength;
//   - DataSize below 0 or past the end: EPackageDamaged DataSize;
//   - a picture outside the data block: EPackageDamaged PictureRange.
// Bytes after the data block are ignored. progress, when given, is told
// (bytes gone through, size of bytes) as the records are taken apart; when
// it returns false EOperationCancelled is raised there.
//
// encodeHeader() and encode() write what decode() reads; the data block is
// written as it is, bytes that no record covers included. Neither function
// keeps any state; both may run on any thread.
#pragma once

// Standard
#include <cstdint>
#include <span>
#include <vector>

// Local
#include "container/ProgressStream.h"
#include "platform/MemoryStream.h"
#include "store/TImageRecord.h"

namespace kadrix::InnerPackage {

// The bytes in front of the data block of a package of count pictures: the
// count, the records and DataSize.
int64_t headerSize(int64_t count);

// The size of an inner package of count records and dataSize bytes of data.
// Raises ETooLarge when it is larger than the container can state
// (2147483647 bytes).
int64_t size(int64_t count, int64_t dataSize);

// An inner package taken apart: the records of pictures 1..N in order, and
// the data block as a place in the bytes decoded (valid as long as they are).
struct Decoded {
  std::vector<TImageRecord> records;
  int64_t dataOffset = 0;
  int32_t dataSize = 0;
  std::span<const uint8_t> data;  // decode() only
};

// leading: slots left default-made in front of the records, for a caller's
// own use (the store's template), so that its table is allocated once.
Decoded decode(std::span<const uint8_t> bytes, const ProgressHook& progress = {}, size_t leading = 0);

// The same checks for an inner package of total bytes read in two steps,
// without its data block (a package file read where its pictures lie): the
// count from its first 4 bytes (at least 4 of them; checkedCount), then the
// header, headerSize(count) bytes (decodeHeader; data stays empty).
int32_t checkedCount(std::span<const uint8_t> bytes, int64_t total);
Decoded decodeHeader(std::span<const uint8_t> header, int64_t total, const ProgressHook& progress = {},
                     size_t leading = 0);

// Writes the header of records and a data block of dataSize bytes into out,
// which holds headerSize(records.size()) bytes.
void encodeHeader(std::span<const TImageRecord> records, int32_t dataSize, uint8_t* out);

// The whole inner package of records and data. Raises ETooLarge (see size)
// before anything is written.
MemoryStream encode(std::span<const TImageRecord> records, std::span<const uint8_t> data);

}  // namespace kadrix::InnerPackage
