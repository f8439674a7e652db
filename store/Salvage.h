// SPDX-License-Identifier: GPL-3.0-or-later
// Salvage: what survives of a damaged package file, and the proof that each
// recovered picture is whole. docs/FORMAT.md ("What survives damage") says,
// mode by mode, what is kept.
//
// In: the whole file's bytes, taken over, and a way to ask for the key. The
// payload is opened as far as it is sound: a sealed one chunk by chunk up to
// the first chunk that does not authenticate (SealedStream::OpenUpToDamage);
// an encrypted one deciphered block by block, each block on its own, so a
// damaged block spoils its 8 bytes and nothing else; a compressed one decoded
// up to its first fault (QuavStreamRoutines::DecompressUpToDamage). What
// comes out is read as a plain entries block and inner package would be, but
// leniently: every record that was read is tried, and when anything at all
// was damaged the payload is also searched for pictures by their own JPEG
// structure (platform/JpegExtent.h), which finds those whose records are
// gone.
//
// Out: one line per picture. A picture is Recovered only when its bytes are a
// whole picture (store/PictureCheck.h: they decode without an error or a
// warning); Damaged when its bytes are there but are not, or its record
// points outside the data block; Lost when its bytes, or its record, lie past
// what survived. A
// picture found without its record is numbered after the records the package
// counts (1 + the count, and on), in the order of the data, with Kind 1 and
// no name. Records counted but cut off are one line for their whole range.
//
// Errors: the file's damage is never an error, only results. Raised: an
// empty compatible key (EKeyWithoutBytes), lack of memory, and what the key
// handler raises. A sealed file whose prefix is refused yields nothing.
//
// Memory: the file, then the payload taken out of it in its place (a
// compressed payload decoded into a block of its own while the file is still
// held, up to maxOutput bytes), and a band of rows for the proof (pictures are
// judged where they lie). Time: linear in the file and what it decodes to.
//
// Secrets: keys are wiped once used; nothing is kept of them.
#pragma once

// Qt
#include <QString>

// Standard
#include <climits>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

// Local
#include "container/ProgressStream.h"
#include "container/QuavStreamCol.h"
#include "platform/MemoryStream.h"
#include "store/TImageRecord.h"

namespace kadrix {

class Stream;

struct SalvagedPicture {
  enum class State { Recovered, Damaged, Lost };
  int32_t number = 0;      // its place: 1..count for a record, after that for a found picture
  int32_t lastNumber = 0;  // for a range of cut-off records, the last one's number; else number
  bool found = false;      // found by its JPEG structure, without a record
  TImageRecord record;     // as read; for a found picture Kind 1, no name, its size
  State state = State::Lost;
  // Recovered: where its bytes lie in the salvaged payload.
  int64_t at = 0;
  int64_t size = 0;
};

class Salvage {
 public:
  // Asked for the key of the mode given; returns it as bytes
  // (Windows-1250 for Encrypted, UTF-8 for Sealed).
  using KeyAsker = std::function<SecretBytes(TQuavStreams::KeyMode)>;
  // The most a compressed payload is decoded to unless told otherwise: all a
  // size field can state.
  static constexpr int64_t kMaxOutput = INT32_MAX;

  // Salvages the package file whose bytes file holds (taken over). A sealed
  // file's key derivation tells progress, when given, as work of unknown
  // length, and stops when it returns false (EOperationCancelled).
  Salvage(MemoryStream&& file, const KeyAsker& askKey, int64_t maxOutput = kMaxOutput,
          const ProgressHook* progress = nullptr);

  bool compressed() const { return compressed_; }
  bool encrypted() const { return encrypted_; }
  bool sealed() const { return sealed_; }
  // Nothing was damaged or lost, and every record states its picture's
  // size: the file opens as it is, and every picture is sound.
  bool whole() const { return whole_; }

  // Every picture, records first in their order, then the found ones.
  const std::vector<SalvagedPicture>& pictures() const { return pictures_; }
  // How many were recovered, and how many the package had as far as known
  // (the records it counts, plus the pictures found without one).
  int64_t recoveredCount() const;
  int64_t knownCount() const;

  // A recovered picture's stored bytes, valid while this object lives.
  std::span<const uint8_t> bytesOf(const SalvagedPicture& picture) const;
  // The file name extract gives a picture: "NNN-name.jpg" or ".bmp" by its
  // Kind, the name made fit for a file name; a found picture is named by
  // Messages::kFoundPictureName.
  static QString fileNameOf(const SalvagedPicture& picture);
  // The name a picture is listed under: its record's, or for a found one
  // Messages::kFoundPictureName.
  static QString nameOf(const SalvagedPicture& picture);
  // Writes a recovered picture in its source format (store/PictureExport.h).
  void writeInSourceFormat(const SalvagedPicture& picture, Stream& out) const;

  // Replaces inner's content by the inner package of the recovered pictures
  // alone, in this order, each with its record (found ones named by their
  // number), ready for PackageStore::ChargerUnPaquet.
  void recoveredPackage(MemoryStream& inner) const;

 private:
  void openPayload(MemoryStream& file, const KeyAsker& askKey, int64_t maxOutput,
                   const ProgressHook* progress);
  void readPackage();
  void readRecords(int64_t innerAt, int64_t innerAvailable, int64_t innerDeclared);
  void searchPictures();
  bool provesWhole(int64_t at, int64_t size) const;

  MemoryStream payload_;  // what survived of the entries block
  std::vector<SalvagedPicture> pictures_;
  int64_t dataAt_ = -1;  // where the data block begins in payload_, or -1 when unknown
  int32_t counted_ = 0;  // the records the package counts (0 when the count is unreadable)
  bool compressed_ = false;
  bool encrypted_ = false;
  bool sealed_ = false;
  bool payloadWhole_ = true;
  bool structureWhole_ = true;
  bool whole_ = false;
};

}  // namespace kadrix
