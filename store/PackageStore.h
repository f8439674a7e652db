// PackageStore: the one open package held in memory, the inner package
// format and the picture operations on it.
//
// The main window owns one store; kadrix-pak makes one per command. Pictures are slots 1..ImageCount of
// ImageTable; slot 0 is the template record, never saved. PackageData is the
// data block: every picture's JPEG bytes, found only through Offset and Size.
//
// The inner package (ChargerUnPaquet reads it, WritePackage writes it) is
// described in docs/FORMAT.md ("Inner package").
//
// Window steps are not done here. The store reports through results and
// exceptions, and the caller repaints, updates fields and shows messages:
//   - PictureKind returns -1 and Ajouter/Wstawiaj return -1 for a refused
//     extension; the caller shows kUnsupportedPictureText.
//   - a damaged inner package raises EPackageDamaged (an ECorruptFile of the
//     Package layer) naming the fault; file and stream errors raise the
//     EStreamError kinds; pictures that cannot be read raise EJpegError or
//     EBitmapError; the data block's 2 GiB limit raises EPackageTooLarge
//     (store/PackageErrors.h).
// Every operation that fails leaves the package (records, count, data block,
// PackageName) exactly as it was. Not thread-safe: one thread uses the store.
#pragma once

// Qt
#include <QImage>
#include <QString>

// Standard
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Local
#include "container/ProgressStream.h"
#include "platform/JpegImage.h"
#include "platform/MemoryStream.h"
#include "platform/Messages.h"
#include "store/TImageRecord.h"

namespace kadrix {

class Stream;

// The message shown when PictureKind refuses a file.
inline constexpr const char* kUnsupportedPictureText = Messages::kUnsupportedPicture;
// The name of the one container entry that holds the inner package.
inline constexpr const char* PayloadEntryName = "k#z5i3t";

// ".bmp" for Kind 0, ".jpg" for Kind 1, "?" for any other value.
const char* KindExtension(int32_t kind);

// The part of fileName before its first "." (all of it when there is none).
QString NomPaquet(const QString& fileName);
// The file-name part of path: what follows its last '/'.
QString fileNamePart(const QString& path);
// The extension of path's file-name part from its last "." on, or empty.
QString pictureExtension(const QString& path);
// 0 for ".bmp", 1 for ".jpg" and ".jpe" (A-Z compared as a-z), -1 otherwise.
int PictureKind(const QString& extension);
// The picture name for a file: its file-name part before the first ".", cut
// to 11 characters, as Windows-1250 bytes (unknown characters become '?').
std::string NomImage(const QString& path);

// Decodes record's picture from PackageData into JpegImage and SourceBitmap:
// the record's Size bytes from Offset go to the JPEG object, which decodes
// them at full size (24-bit BGR, or an 8-bit gray palette for a grayscale
// JPEG); PackageData's position is left at Offset + Size. A range outside the
// data block raises EReadError before anything changes; a body the decoder
// cannot read raises EJpegError "JPEG error #N".
void LoadImageBitmap(TImageRecord record, MemoryStream& PackageData, JpegImage& JpegImage,
                     QImage& SourceBitmap);

// A stored picture decoded: the JPEG object that read it (its header values
// and decode warnings) and the full-size bitmap.
struct LoadedPicture {
  kadrix::JpegImage JpegImage;
  QImage SourceBitmap;
};

// The size of an inner package of count records and dataSize bytes of data.
// Raises ETooLarge when it is larger than the container can state
// (2147483647 bytes).
int64_t innerPackageSize(int64_t count, int64_t dataSize);

class PackageStore {
 public:
  PackageStore();
  ~PackageStore();
  PackageStore(const PackageStore&) = delete;
  PackageStore& operator=(const PackageStore&) = delete;

  // --- Package -------------------------------------------------------------
  // Makes an empty package: count 0, the template alone in slot 0, an empty
  // data block. PackageName is the caller's to set.
  void resetToEmptyPackage();

  // Reads the inner package in the file at path and replaces the package by
  // it; PackageName := NomPaquet(file-name part of path). The package is
  // checked before anything is replaced (ECorruptFile); on any failure the
  // previous package stays exactly as it was.
  void ChargerUnPaquet(const QString& path);
  // Same, reading from source at its position; fileName gives PackageName.
  void ChargerUnPaquet(Stream& source, const QString& fileName);
  // Same, reading inner from its start and taking its bytes over without
  // copying or moving the data block (the header in front of it is dropped
  // from the block's front). On success inner is left empty; on failure,
  // a stop asked for by progress included, it is unchanged. progress, when
  // given, is told (bytes of inner gone through, inner's size) as the records
  // are taken apart, and last (size, size) just before the package is
  // replaced; when it returns false, EOperationCancelled is raised there and
  // the package stays as it was.
  void ChargerUnPaquet(MemoryStream&& inner, const QString& fileName, const ProgressHook& progress = {});

  // Empties SaveBuffer and writes the inner package into it. The package is
  // unchanged, apart from PackageData's position. A package larger than the
  // container can state raises ETooLarge (see innerPackageSize)
  // before anything changes; so does movePackageIntoSaveBuffer.
  void WritePackage();
  // Like WritePackage, but moves the data block into SaveBuffer instead of
  // copying it: PackageData is empty afterwards and SaveBuffer holds the inner
  // package. The header goes into the room in front of the block where a
  // loaded block still has it; otherwise the block moves up in its memory.
  // restorePackageData() gives the bytes back, without moving them, while SaveBuffer still
  // holds them (it raises std::logic_error when it does not); callers that
  // hand SaveBuffer away (the container's moving AddStream) keep the package
  // only in the file.
  void movePackageIntoSaveBuffer();
  void restorePackageData();

  // Rebuilds PackageData with only the bytes of pictures 1..ImageCount, back
  // to back in table order, updating each Offset. On failure nothing changes.
  void ReorganizujPakiet();

  // --- Pictures ------------------------------------------------------------
  // Appends the picture of the file pickedFile as the last picture. Returns
  // the new slot, or -1 when PictureKind refuses the extension (nothing
  // changes). A file that cannot be read or decoded raises and leaves the
  // package as it was. A BMP is encoded as JPEG, progressive when
  // JpegProgressive is set; a JPEG file sets JpegProgressive to its own.
  int32_t Ajouter(const QString& pickedFile);
  // Inserts the picture of pickedFile at slot currentIndex (1..ImageCount);
  // the pictures from there on move one slot up. Returns currentIndex, or -1
  // as Ajouter. An invalid index raises std::out_of_range and changes nothing.
  int32_t Wstawiaj(int32_t currentIndex, const QString& pickedFile);
  // Deletes picture index (1..ImageCount): the later records move down a slot,
  // the count falls by one, and the data block is compacted. The table keeps
  // its length. An invalid index raises std::out_of_range.
  void deletePicture(int32_t index);

  // Decodes record's picture (the free LoadImageBitmap above) and returns it.
  // The JPEG read sets JpegProgressive to its own flag; one whose header
  // cannot be read leaves JpegProgressive as it was.
  LoadedPicture LoadImageBitmap(const TImageRecord& record);
  // Same, with SourceBitmap turned upright by the picture's EXIF orientation
  // as it is decoded (JpegImage::decodeUpright): one bitmap, not two.
  LoadedPicture loadUprightPicture(const TImageRecord& record);

  // Writes record's picture in its source format: the stored JPEG bytes
  // unchanged for Kind 1 (and any kind but 0), once a decode has shown them
  // whole; for Kind 0 a BMP file of the decoded pixels (24-bit, or 8-bit
  // palette for gray; platform/BmpWriter.h). The picture is decoded a row at a
  // time and the BMP written as it goes, so the memory taken is a row's, not
  // the picture's. Raises as LoadImageBitmap does and sets JpegProgressive as
  // it does. A BMP that fails partway leaves its first rows in out.
  void writePictureInSourceFormat(const TImageRecord& record, Stream& out);
  // Same, to a file, created or replaced only once the whole file is written:
  // a failure leaves whatever was at path as it was.
  void writePictureInSourceFormat(const TImageRecord& record, const QString& path);

  // --- Reading -------------------------------------------------------------
  // Views read the package through these; they never see the state itself.
  int32_t count() const { return ImageCount; }
  const QString& packageName() const { return PackageName; }
  // The record of picture index, or nullptr when index is not 1..count().
  const TImageRecord* picture(int32_t index) const;
  // The stored bytes of record: its Size bytes from Offset in the data block,
  // valid until the package changes. The one range check: a range outside
  // the data block raises EReadError.
  std::span<const uint8_t> storedBytes(const TImageRecord& record) const;
  // The stored bytes of picture index; an index outside 1..count() raises
  // std::out_of_range, a record outside the data block EReadError.
  std::span<const uint8_t> pictureBytes(int32_t index) const;
  bool jpegProgressive() const { return JpegProgressive; }
  void setJpegProgressive(bool progressive) { JpegProgressive = progressive; }

  // --- Changes -------------------------------------------------------------
  // A number that every operation changing the pictures (their records or the
  // data block) raises: a new, read,
  // added, inserted or deleted picture, compaction. What is derived from the
  // pictures (thumbnails) is valid only while it stays the same. Code that
  // changes ImageTable's places or PackageData's bytes directly calls
  // markChanged(). Saving does not change it: the package is the same after.
  uint64_t generation() const { return generation_; }
  void markChanged() { ++generation_; }

  // --- State ---------------------------------------------------------------
  std::vector<TImageRecord> ImageTable;  // slot 0 template; may be longer than ImageCount + 1
  int32_t ImageCount = 0;
  MemoryStream PackageData;  // the data block
  MemoryStream SaveBuffer;   // the inner package assembled for saving
  QString PackageName;       // working name; empty until created or opened

  // --- Carried from command to command -----------------------------------
  // The progressive flag of the last JPEG read: a picture file added, or a
  // stored picture decoded (for the strip, the preview, an export or a copy).
  // The next BMP added is encoded progressive when it is set, so what the
  // user last looked at decides how a scanned picture is stored. A JPEG whose
  // header cannot be read leaves it as it was; encoding a BMP leaves it
  // alone. It starts clear. It is the one state besides the package that
  // outlives a command; the strip sets it after each page it shows.
  bool JpegProgressive = false;

 private:
  // Appends pickedFile's picture to PackageData (a BMP is read and then
  // encoded) and returns the record to store, starting from base, or Kind -1
  // when refused (nothing appended). On failure PackageData is as it was.
  TImageRecord appendPickedFile(const QString& pickedFile, const TImageRecord& base);
  // Appends jpeg's bytes to PackageData and sets record's Offset and Size.
  void appendJpegBytes(TImageRecord& record, const JpegImage& jpeg);
  // Loads record's stored bytes into jpeg (its header read, nothing decoded);
  // a range outside the data block raises EReadError first.
  void loadStoredJpeg(const TImageRecord& record, JpegImage& jpeg);
  // Reads a JPEG file straight onto the end of PackageData, reads its header
  // there (setting JpegProgressive) and sets record's size, Offset and Size.
  void appendJpegFile(TImageRecord& record, const QString& pickedFile);
  // Installs a checked package: slot 0 kept, records in 1..N, data swapped in.
  void replacePackage(std::vector<TImageRecord>& records, MemoryStream& data, const QString& fileName);

  uint64_t generation_ = 0;
};

}  // namespace kadrix
