// SPDX-License-Identifier: GPL-3.0-or-later
// PackageStore: the one open package held in memory, and the only code that
// changes it.
//
// The main window owns one store; kadrix-pak makes one per command. Pictures
// are slots 1..ImageCount of ImageTable; slot 0 is the template record, never
// saved. PackageData is the data block: every picture's JPEG bytes, found only
// through Offset and Size. Its bytes lie where they are (store/DataBlock.h):
// a plain package's pictures stay in its file, held open, and are read when
// asked for; what was added or changed since, and the whole block of a
// package whose payload is one stream, lie in memory. All of it is private: views read the package
// through the accessors below, and it changes only through the operations
// below, each of which raises the generation itself.
//
// The inner package is read and written by one codec (store/InnerPackage.h,
// docs/FORMAT.md "Inner package"); a picture file is read in by
// store/PictureImport.h, a stored picture written out by
// store/PictureExport.h.
//
// Window steps are not done here. The store reports through results and
// exceptions, and the caller repaints, updates fields and shows messages:
//   - Ajouter/Wstawiaj return -1 for a refused extension; the caller shows
//     Messages::kUnsupportedPicture.
//   - a damaged inner package raises EPackageDamaged (an ECorruptFile of the
//     Package layer) naming the fault; file and stream errors raise the
//     EStreamError kinds; pictures that cannot be read raise EJpegError or
//     EBitmapError; the data block's 2 GiB limit raises EPackageTooLarge
//     (store/PackageErrors.h).
//   - a picture number outside 1..count() raises std::out_of_range, a record
//     outside the data block EReadError.
// Every operation that fails leaves the package (records, count, data block,
// PackageName, generation) exactly as it was. Not thread-safe: one thread
// changes the store; the const accessors may be read from several threads
// while nothing changes it.
#pragma once

// Qt
#include <QImage>
#include <QString>

// Standard
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Local
#include "container/ProgressStream.h"
#include "platform/JpegImage.h"
#include "platform/MemoryStream.h"
#include "platform/Messages.h"
#include "store/DataBlock.h"
#include "store/InnerPackage.h"
#include "store/PictureExport.h"
#include "store/PictureImport.h"
#include "store/TImageRecord.h"

namespace kadrix {

class HeldFile;
class Stream;

// The message shown when PictureKind refuses a file.
inline constexpr const char* kUnsupportedPictureText = Messages::kUnsupportedPicture;
// The name of the one container entry that holds the inner package.
inline constexpr const char* PayloadEntryName = "k#z5i3t";

// The part of fileName before its first "." (all of it when there is none).
QString NomPaquet(const QString& fileName);

// A stored picture decoded: the JPEG object that read it (its header values
// and decode warnings) and the full-size bitmap.
struct LoadedPicture {
  kadrix::JpegImage JpegImage;
  QImage SourceBitmap;
};

class PackageStore {
 public:
  PackageStore();
  ~PackageStore();
  PackageStore(const PackageStore&) = delete;
  PackageStore& operator=(const PackageStore&) = delete;

  // --- Reading -------------------------------------------------------------
  // Views read the package through these; they never see the state itself.
  int32_t count() const { return ImageCount; }
  // Whether a package was made or read: the table holds its template.
  bool hasPackage() const { return !ImageTable.empty(); }
  const QString& packageName() const { return PackageName; }
  // The record of picture index, or nullptr when index is not 1..count().
  const TImageRecord* picture(int32_t index) const;
  // The records of pictures 1..count(), in order.
  std::span<const TImageRecord> records() const;
  // The template record (slot 0): what a new picture's record starts from.
  const TImageRecord& templateRecord() const;
  // The stored bytes of record: its Size bytes from Offset in the data block,
  // read from the package file when they lie there. The one range check: a
  // range outside the data block raises EReadError; the file's errors pass
  // through (EFileChanged for a file another program changed in place,
  // EFReadError).
  StoredBytes storedBytes(const TImageRecord& record) const;
  // The first bytes of record's stored bytes, as many as a JPEG's markers
  // in front of its picture take at most (its EXIF data), or all of them;
  // raises as storedBytes.
  StoredBytes storedHead(const TImageRecord& record) const;
  static constexpr int64_t kHeadBytes = int64_t{1} << 17;
  // Whether record's bytes lie inside the data block (storedBytes would
  // not raise EReadError for its range).
  bool inDataBlock(const TImageRecord& record) const {
    return record.Offset >= 0 && record.Size >= 0 &&
           int64_t{record.Offset} + record.Size <= PackageData.size();
  }
  // The stored bytes of picture index; an index outside 1..count() raises
  // std::out_of_range, a record outside the data block EReadError.
  StoredBytes pictureBytes(int32_t index) const;
  // The whole data block, bytes no record covers included.
  const DataBlock& dataBlock() const { return PackageData; }
  // Loads record's stored bytes into jpeg (its header read, nothing decoded):
  // the one way from a record to a JPEG object. Raises as storedBytes, and
  // EJpegError for a header that cannot be read.
  void loadStoredJpeg(const TImageRecord& record, JpegImage& jpeg) const;

  // A number that every operation changing the pictures (their records or
  // the data block) raises: a new, read, added, inserted, deleted, moved,
  // renamed or replaced picture, compaction. What is derived from the
  // pictures (thumbnails) is valid only while it stays the same. Saving and
  // the carried flag do not change it.
  uint64_t generation() const { return generation_; }
  // A key for picture index's stored bytes (0 when index is no picture): the
  // same while those bytes stay, through moves, renames and other pictures'
  // changes; a new one, never used before in this process, when they are
  // replaced or the package is. What is derived from one picture's bytes
  // (its thumbnail) may be kept under it across edits.
  uint64_t pictureKey(int32_t index) const;

  // --- Package -------------------------------------------------------------
  // Makes an empty package named name: count 0, the template alone in slot
  // 0, an empty data block.
  void newPackage(const QString& name);
  // Replaces the package by records (pictures 1..N) over data, named
  // NomPaquet of fileName's file-name part; slot 0 is kept. The records are
  // checked against data first (EPackageDamaged PictureRange, NameLength);
  // on failure nothing changes.
  void replacePackage(std::vector<TImageRecord> records, MemoryStream&& data, const QString& fileName);

  // Reads the inner package in the file at path and replaces the package by
  // it (the codec checks it whole first); PackageName := NomPaquet(file-name
  // part of path). On any failure the previous package stays exactly as it
  // was; a file cut short raises EReadError naming it.
  void ChargerUnPaquet(const QString& path);
  // Same, from inner, taking its bytes over without copying or moving the
  // data block (the header in front of it is dropped from the block's
  // front). On success inner is left empty; on failure, a stop asked for by
  // progress included, it is unchanged. progress, when given, is told (bytes
  // of inner gone through, inner's size) as the records are taken apart, and
  // last (size, size) just before the package is replaced; when it returns
  // false, EOperationCancelled is raised there and the package stays as it
  // was.
  void ChargerUnPaquet(MemoryStream&& inner, const QString& fileName, const ProgressHook& progress = {});
  // Replaces the package by decoded (its records from slot 1 on, slot 0
  // left for the template, as InnerPackage::decodeHeader(…, 1) gives them)
  // over a data block that stays in file, from dataStart on. Cannot fail.
  void takePackageInFile(InnerPackage::Decoded&& decoded, std::shared_ptr<const HeldFile> file,
                         int64_t dataStart, const QString& fileName);
  // The package was just saved, byte for byte, to file, its data block from
  // dataStart on: the pictures are read from there from now on, and what
  // lay in memory is let go. Nothing else changes (not the generation).
  void nowInFile(std::shared_ptr<const HeldFile> file, int64_t dataStart);
  // The file the pictures are read from, or nullptr when all lie in memory.
  std::shared_ptr<const HeldFile> heldFile() const { return PackageData.file(); }
  // The inner package, copied out. Raises ETooLarge for a package larger
  // than the container can state (InnerPackage::size).
  MemoryStream WritePackage() const;
  // Lends the inner package to use: a data block that lies in one stream of
  // memory is moved into SaveBuffer with its header in front, without a copy
  // (into the room a loaded block still has there; otherwise the block's
  // pages move, not its bytes); any other block is gathered into SaveBuffer
  // behind its header, and lies there in memory from then on (its file let
  // go). use gets SaveBuffer. use may move the bytes away (the container's
  // moving AddStream) but must put them back into the stream it was given
  // before it returns or raises. Afterwards, however use ends, the data block
  // is back in place, unmoved, and the package whole. Raises ETooLarge as
  // WritePackage before use is called; std::logic_error when use did not give
  // the bytes back (the package is then lost).
  void withInnerPackage(const std::function<void(MemoryStream& inner)>& use);

  // No package at all (as before the first was made): the table, the data
  // block and the name emptied.
  void closePackage();
  // Whether the package held is secret (it was decrypted): its data block,
  // records and the inner package lent for a save are overwritten with zeros
  // when the package is closed, replaced by a new or a read one, and when
  // the store goes.
  void setSensitive(bool sensitive) {
    sensitive_ = sensitive;
    PackageData.setSecret(sensitive);
  }
  bool sensitive() const { return sensitive_; }

  // Rebuilds PackageData with only the bytes of pictures 1..ImageCount, back
  // to back in table order, updating each Offset. On failure nothing changes.
  void ReorganizujPakiet();

  // --- Pictures ------------------------------------------------------------
  // Appends the picture of the file pickedFile as the last picture
  // (store/PictureImport.h). Returns the new picture's number, or -1 when
  // PictureKind refuses the extension (nothing changes). kept, when given,
  // gives the picture its kind, size and name instead of the file's (a
  // paste gives back what was copied).
  int32_t Ajouter(const QString& pickedFile, const std::optional<TImageRecord>& kept = {});
  // Inserts the picture of pickedFile at currentIndex (1..count()); the
  // pictures from there on move one up. Its record starts from the one it
  // displaces. Returns currentIndex, or -1 as Ajouter.
  int32_t Wstawiaj(int32_t currentIndex, const QString& pickedFile,
                   const std::optional<TImageRecord>& kept = {});
  // Inserts a picture of JPEG bytes at index (1..count() + 1) with record's
  // kind, size and name; the store sets Offset and Size (the bytes go to the
  // end of the data block). Returns index.
  int32_t insertPicture(int32_t index, const TImageRecord& record, std::span<const uint8_t> bytes);
  int32_t appendPicture(const TImageRecord& record, std::span<const uint8_t> bytes) {
    return insertPicture(count() + 1, record, bytes);
  }
  // Deletes picture index: the later pictures move down one, and the data
  // block is compacted. The table keeps its length.
  void deletePicture(int32_t index);
  // Moves the n pictures from first on so that they start at to; the others
  // keep their order. Both runs must lie in 1..count(). The data block is
  // not touched.
  void movePictures(int32_t first, int32_t n, int32_t to);
  // Puts the pictures in a new order: order[k] is the number of the picture
  // that becomes picture k + 1. order must hold each of 1..count() once
  // (else std::invalid_argument, nothing changed). The data block is not
  // touched; an order that changes nothing leaves the generation alone.
  void reorderPictures(std::span<const int32_t> order);
  // Gives picture index the name nameBytes (Windows-1250, cut to 11).
  void renamePicture(int32_t index, std::string_view nameBytes);
  // Replaces picture index by record's kind, size and name over bytes. Bytes
  // of the same length are written where the old ones were; others go to the
  // end of the data block and the block is compacted.
  void replacePicture(int32_t index, const TImageRecord& record, std::span<const uint8_t> bytes);
  // Turns picture index a quarter, clockwise or not, as it is seen (its EXIF
  // orientation taken in and cleared). A JPEG's coefficients are moved, not
  // decoded (platform/JpegTurn.h: a partial edge that would come to the top
  // or the left is trimmed); a picture from a BMP file (Kind 0) has exact
  // pixels to keep, so its pixels are turned and encoded anew, as an added
  // BMP is (progressive as it was). The record's width and height follow.
  // Raises as loadStoredJpeg, and EJpegError for a picture that cannot be
  // decoded or is too small to trim; nothing changes then.
  void turnPicture(int32_t index, bool clockwise);
  // Sets the template record (slot 0) that new pictures start from.
  void setTemplateRecord(const TImageRecord& record);

  // --- Decoding and export -------------------------------------------------
  // Decodes record's picture at full size (24-bit BGR, or an 8-bit gray
  // palette for a grayscale JPEG). The JPEG read sets the carried flag to its
  // own; one whose header cannot be read leaves it as it was. Raises as
  // loadStoredJpeg, and EJpegError "JPEG error #N" for a body the decoder
  // cannot read.
  LoadedPicture LoadImageBitmap(const TImageRecord& record);
  // Same, with SourceBitmap turned upright by the picture's EXIF orientation
  // as it is decoded (JpegImage::decodeUpright): one bitmap, not two.
  LoadedPicture loadUprightPicture(const TImageRecord& record);
  // Writes record's picture in its source format (store/PictureExport.h),
  // setting the carried flag as LoadImageBitmap does.
  void writePictureInSourceFormat(const TImageRecord& record, Stream& out);
  // Same, to a file, created or replaced only once the whole file is written.
  void writePictureInSourceFormat(const TImageRecord& record, const QString& path);

  // --- Carried from command to command -----------------------------------
  // JpegProgressive: the progressive flag of the last JPEG read: a picture
  // file added, or a stored picture decoded (for the strip, the preview, an
  // export or a copy). The next BMP added is encoded progressive when it is
  // set, so what the user last looked at decides how a scanned picture is
  // stored. A JPEG whose header cannot be read leaves it as it was; encoding
  // a BMP leaves it alone. It starts clear. It is the one state besides the
  // package that outlives a command; the strip sets it after each page it
  // shows.
  bool jpegProgressive() const { return JpegProgressive; }
  void setJpegProgressive(bool progressive) { JpegProgressive = progressive; }

 private:
  // Checks index is 1..count().
  void checkIndex(int32_t index, const char* operation) const;
  // Makes room for one more picture at index (1..count() + 1) and puts record
  // there; cannot fail once the table has room for it.
  void placeRecord(int32_t index, const TImageRecord& record);
  // Installs a checked package: slot 0 kept, records in 1..N, data swapped in.
  void installPackage(std::vector<TImageRecord>& records, DataBlock& data, const QString& fileName);
  // The same with the table whole: records[0] is the template to keep.
  void installTable(std::vector<TImageRecord>& records, DataBlock& data, const QString& fileName);
  // Puts bytes at the end of the data block for a record at offset Offset
  // (EPackageTooLarge past 2 GiB); returns that offset.
  int32_t appendBytes(MemoryStream&& bytes);
  void movePackageIntoSaveBuffer();
  void restorePackageData();
  void markChanged() { ++generation_; }
  // Gives slots first..last of the table new keys.
  void newKeys(size_t first, size_t last);
  void wipeData();

  std::vector<TImageRecord> ImageTable;  // slot 0 template; may be longer than ImageCount + 1
  std::vector<uint64_t> keys_;           // pictureKey of each slot of ImageTable, moved with it
  int32_t ImageCount = 0;
  DataBlock PackageData;    // the data block
  MemoryStream SaveBuffer;  // the inner package while it is lent (withInnerPackage)
  QString PackageName;      // working name; empty until created or opened
  bool JpegProgressive = false;
  uint64_t generation_ = 0;
  bool sensitive_ = false;
};

}  // namespace kadrix
