#include "store/PackageStore.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>

#include "container/ECorruptFile.h"
#include "container/ProgressStream.h"
#include "platform/AtomicFile.h"
#include "platform/BmpWriter.h"
#include "platform/Endian.h"
#include "platform/Exceptions.h"
#include "platform/FileStream.h"
#include "platform/Win1250.h"
#include "store/PackageErrors.h"

namespace kadrix {

namespace {

constexpr int64_t kHeaderBytes = 8;  // the count and DataSize
// Largest BMP file Qt's reader may allocate for, in megabytes.
constexpr int kBmpAllocationLimitMb = 2048;
// How much of an inner package is taken apart between two words to progress.
constexpr int32_t kRecordsPerReport = 32768;

std::string localPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The checks every inner package passes before it replaces the open one.
// bytesAfterCount: how many bytes follow the count in the source.
void checkCount(int32_t count, int64_t bytesAfterCount) {
  if (count < 0 || int64_t{count} * TImageRecord::kSize + 4 > bytesAfterCount) {
    throw EPackageDamaged(EPackageDamaged::Fault::Count, count);
  }
}

void checkRecords(const std::vector<TImageRecord>& records) {
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i].storedNameLength() > TImageRecord::kMaxNameLength) {
      throw EPackageDamaged(EPackageDamaged::Fault::NameLength, static_cast<int64_t>(i + 1));
    }
  }
}

void checkDataBlock(const std::vector<TImageRecord>& records, int32_t dataSize, int64_t bytesLeft) {
  if (dataSize < 0 || dataSize > bytesLeft) {
    throw EPackageDamaged(EPackageDamaged::Fault::DataSize, dataSize);
  }
  for (size_t i = 0; i < records.size(); ++i) {
    const TImageRecord& r = records[i];
    if (r.Offset < 0 || r.Size < 0 || int64_t{r.Offset} + r.Size > dataSize) {
      throw EPackageDamaged(EPackageDamaged::Fault::PictureRange, static_cast<int64_t>(i + 1));
    }
  }
}

// While it lives, jpeg reads with the carried progressive flag; whatever
// happens, the flag it ends with is carried on.
class CarriedFlag {
 public:
  CarriedFlag(bool& carried, JpegImage& jpeg) : carried_(carried), jpeg_(jpeg) {
    jpeg_.setProgressive(carried_);
  }
  ~CarriedFlag() { carried_ = jpeg_.progressive(); }
  CarriedFlag(const CarriedFlag&) = delete;
  CarriedFlag& operator=(const CarriedFlag&) = delete;

 private:
  bool& carried_;
  JpegImage& jpeg_;
};

// Writes jpeg's picture in the format of kind, decoding it a row at a time:
// a BMP file's rows go out as they are decoded, and for the stored bytes the
// decode only proves the picture whole. Either way no more than a row of the
// picture is held.
void writeInSourceFormat(const JpegImage& jpeg, int32_t kind, Stream& out) {
  if (kind != 0) {
    jpeg.decodeAndDiscard();  // a picture that cannot be decoded is not written
    jpeg.saveToStream(out);
    return;
  }
  std::optional<BmpWriter> bmp;
  jpeg.decodeRows([&](int width, int height, bool gray) { bmp.emplace(out, width, height, gray); },
                  [&](int y, const uint8_t* samples) { bmp->writeRow(y, samples); });
  bmp->finish();
}

std::vector<TImageRecord> decodeRecords(const uint8_t* p, int32_t count) {
  std::vector<TImageRecord> records(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) records[i] = TImageRecord::decode(p + int64_t{i} * TImageRecord::kSize);
  return records;
}

}  // namespace

// --- Free helpers ------------------------------------------------------------

const char* KindExtension(int32_t kind) {
  switch (kind) {
    case 0:
      return ".bmp";
    case 1:
      return ".jpg";
    default:
      return "?";
  }
}

QString NomPaquet(const QString& fileName) {
  const qsizetype dot = fileName.indexOf(u'.');
  return dot < 0 ? fileName : fileName.left(dot);
}

QString fileNamePart(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

QString pictureExtension(const QString& path) {
  const QString name = fileNamePart(path);
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 ? QString() : name.mid(dot);
}

int PictureKind(const QString& extension) {
  // Only A-Z are lowered; every other character is compared as it is.
  QString lowered = extension;
  for (QChar& c : lowered) {
    if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + (u'a' - u'A'));
  }
  if (lowered == u".bmp") return 0;
  if (lowered == u".jpg" || lowered == u".jpe") return 1;
  return -1;
}

std::string NomImage(const QString& path) {
  const QString name = fileNamePart(path);
  const qsizetype dot = name.indexOf(u'.');
  return Win1250::fromUnicode(dot < 0 ? QStringView() : QStringView(name).left(dot),
                              TImageRecord::kMaxNameLength);
}

void LoadImageBitmap(TImageRecord record, MemoryStream& PackageData, JpegImage& JpegImage,
                     QImage& SourceBitmap) {
  const int64_t offset = record.Offset;
  const int64_t size = record.Size;
  if (offset < 0 || size < 0 || offset + size > PackageData.size()) throw EReadError();
  PackageData.seek(offset + size);
  JpegImage.loadFromBytes(std::span<const uint8_t>(PackageData.data() + offset, static_cast<size_t>(size)));
  SourceBitmap = JpegImage.decode();
}

// --- Store -------------------------------------------------------------------

PackageStore::PackageStore() = default;

PackageStore::~PackageStore() = default;

// --- Package -----------------------------------------------------------------

void PackageStore::resetToEmptyPackage() {
  ImageCount = 0;
  ImageTable.assign(1, TImageRecord::templateRecord());
  PackageData.clear();
  markChanged();
}

void PackageStore::replacePackage(std::vector<TImageRecord>& records, MemoryStream& data,
                                  const QString& fileName) {
  // Slot 0 stays as it was (all zero when the table had no slots).
  const TImageRecord slot0 = ImageTable.empty() ? TImageRecord{} : ImageTable[0];
  records.insert(records.begin(), slot0);
  QString name = NomPaquet(fileNamePart(fileName));
  // Nothing below can fail: the package is replaced whole or not at all.
  ImageTable.swap(records);
  ImageCount = static_cast<int32_t>(ImageTable.size() - 1);
  PackageData.swap(data);
  PackageData.seek(0);
  PackageName.swap(name);
  markChanged();
}

void PackageStore::ChargerUnPaquet(const QString& path) {
  const std::string local = localPath(path);
  FileStream file(local, FileStream::Mode::Read);
  try {
    ChargerUnPaquet(file, path);
  } catch (const EReadError&) {
    throw EReadError(local);  // the same cut-off, naming the file
  }
}

void PackageStore::ChargerUnPaquet(Stream& source, const QString& fileName) {
  const int32_t count = source.readI32();
  checkCount(count, source.remaining());
  std::vector<uint8_t> raw(static_cast<size_t>(count) * TImageRecord::kSize);
  source.readBuffer(raw.data(), static_cast<int64_t>(raw.size()));
  std::vector<TImageRecord> records = decodeRecords(raw.data(), count);
  checkRecords(records);
  const int32_t dataSize = source.readI32();
  checkDataBlock(records, dataSize, source.remaining());
  MemoryStream data;
  data.setSize(dataSize);
  source.readBuffer(data.data(), dataSize);
  replacePackage(records, data, fileName);
}

void PackageStore::ChargerUnPaquet(MemoryStream&& inner, const QString& fileName,
                                   const ProgressHook& progress) {
  const int64_t size = inner.size();
  const uint8_t* p = inner.data();
  ProgressStream::report(progress, 0, size);
  if (size < 4) throw EReadError();
  const int32_t count = loadI32_le(p);
  checkCount(count, size - 4);
  // The records are taken apart in runs, with a word to progress between.
  std::vector<TImageRecord> records;
  records.reserve(static_cast<size_t>(count));
  for (int32_t done = 0; done < count;) {
    const int32_t run = std::min(count - done, kRecordsPerReport);
    std::vector<TImageRecord> part = decodeRecords(p + 4 + int64_t{done} * TImageRecord::kSize, run);
    records.insert(records.end(), part.begin(), part.end());
    done += run;
    ProgressStream::report(progress, 4 + int64_t{done} * TImageRecord::kSize, size);
  }
  checkRecords(records);
  const int64_t dataStart = 4 + int64_t{count} * TImageRecord::kSize + 4;
  const int32_t dataSize = loadI32_le(p + dataStart - 4);
  checkDataBlock(records, dataSize, size - dataStart);

  // Checked: nothing is left to do but take the bytes over, so the last
  // word to progress comes first. The data block stays where it lies; the
  // records in front of it are dropped.
  ProgressStream::report(progress, size, size);
  MemoryStream data;
  data.swap(inner);
  data.setSize(dataStart + dataSize);
  data.dropFront(dataStart);
  replacePackage(records, data, fileName);
}

int64_t innerPackageSize(int64_t count, int64_t dataSize) {
  const int64_t size = kHeaderBytes + count * TImageRecord::kSize + dataSize;
  // The container states the entry's size in a signed 32-bit field: a larger
  // package would be saved under a cut size, so it is not saved at all.
  if (size > INT32_MAX) throw ETooLarge(size);
  return size;
}

void PackageStore::WritePackage() {
  const int64_t dataSize = PackageData.size();
  innerPackageSize(ImageCount, dataSize);
  SaveBuffer.clear();
  SaveBuffer.reserve(kHeaderBytes + int64_t{ImageCount} * TImageRecord::kSize + dataSize);
  SaveBuffer.writeI32(ImageCount);
  for (int32_t i = 1; i <= ImageCount; ++i) {
    const auto bytes = ImageTable[i].encode();
    SaveBuffer.write(bytes.data(), TImageRecord::kSize);
  }
  SaveBuffer.writeI32(static_cast<int32_t>(dataSize));
  PackageData.seek(0);
  SaveBuffer.copyFrom(PackageData, dataSize);
}

void PackageStore::movePackageIntoSaveBuffer() {
  const int64_t header = kHeaderBytes + int64_t{ImageCount} * TImageRecord::kSize;
  const int64_t dataSize = PackageData.size();
  innerPackageSize(ImageCount, dataSize);
  SaveBuffer.clear();
  SaveBuffer.swap(PackageData);
  // A data block read from a file has its header's room in front of it;
  // otherwise the room is made there (a large block's pages move, not its
  // bytes).
  try {
    SaveBuffer.extendFront(header);
  } catch (...) {
    SaveBuffer.swap(PackageData);
    throw;
  }
  uint8_t* p = SaveBuffer.data();
  storeI32_le(p, ImageCount);
  for (int32_t i = 1; i <= ImageCount; ++i)
    ImageTable[i].encode(p + 4 + int64_t{i - 1} * TImageRecord::kSize);
  storeI32_le(p + header - 4, static_cast<int32_t>(dataSize));
  SaveBuffer.seek(SaveBuffer.size());
}

void PackageStore::restorePackageData() {
  const int64_t header = kHeaderBytes + int64_t{ImageCount} * TImageRecord::kSize;
  if (PackageData.size() != 0 || SaveBuffer.size() < header || loadI32_le(SaveBuffer.data()) != ImageCount) {
    throw std::logic_error("restorePackageData: SaveBuffer does not hold the package");
  }
  // The data block stays where it is; the header in front of it is dropped.
  SaveBuffer.dropFront(header);
  PackageData.swap(SaveBuffer);
  PackageData.seek(0);
  SaveBuffer.clear();
}

void PackageStore::ReorganizujPakiet() {
  int64_t total = 0;
  for (int32_t i = 1; i <= ImageCount; ++i) {
    const TImageRecord& r = ImageTable[i];
    if (r.Offset < 0 || r.Size < 0 || int64_t{r.Offset} + r.Size > PackageData.size()) throw EReadError();
    total += r.Size;
  }
  // The new offsets are kept aside until every byte is copied, so a failure
  // leaves the package as it was.
  MemoryStream compacted;
  compacted.reserve(total);
  std::vector<int32_t> offsets(static_cast<size_t>(ImageCount) + 1);
  for (int32_t i = 1; i <= ImageCount; ++i) {
    const TImageRecord& r = ImageTable[i];
    offsets[i] = static_cast<int32_t>(compacted.size());
    compacted.write(PackageData.data() + r.Offset, r.Size);
  }
  for (int32_t i = 1; i <= ImageCount; ++i) ImageTable[i].Offset = offsets[i];
  PackageData.swap(compacted);
  PackageData.seek(PackageData.size());
  markChanged();
}

// --- Pictures ----------------------------------------------------------------

TImageRecord PackageStore::appendPickedFile(const QString& pickedFile, const TImageRecord& base) {
  TImageRecord record = base;
  record.Kind = PictureKind(pictureExtension(pickedFile));
  if (record.Kind < 0) return record;
  record.setNameBytes(NomImage(pickedFile));
  if (record.Kind != 0) {
    appendJpegFile(record, pickedFile);
    return record;
  }
  JpegImage jpeg;
  {
    const CarriedFlag carried(JpegProgressive, jpeg);
    // The file is opened once as a stream first, so that a file the system
    // will not give out is reported with its reason, like any other file.
    const FileStream probe(localPath(pickedFile), FileStream::Mode::Read);
    QImageReader reader(pickedFile, "bmp");
    reader.setAllocationLimit(kBmpAllocationLimitMb);
    QImage bitmap = reader.read();
    if (bitmap.isNull()) {
      throw EBitmapError(StreamOp::Read, pickedFile.toStdString(), reader.errorString().toStdString());
    }
    jpeg.encode(bitmap);
  }
  record.Width = jpeg.width();
  record.Height = jpeg.height();
  appendJpegBytes(record, jpeg);
  return record;
}

void PackageStore::appendJpegFile(TImageRecord& record, const QString& pickedFile) {
  // The file's bytes go straight to the end of the data block, where the
  // header is read; nothing else holds them.
  FileStream file(localPath(pickedFile), FileStream::Mode::Read);
  const int64_t offset = PackageData.size();
  const int64_t size = file.size();
  // Offsets and sizes are signed 32-bit: the data block stays below 2 GiB.
  if (offset + size > INT32_MAX) throw EPackageTooLarge();
  JpegHeader header;
  PackageData.seek(offset);
  try {
    PackageData.readFrom(file, size);
    header = ReadJpegHeader(std::span<const uint8_t>(PackageData.data() + offset, static_cast<size_t>(size)));
  } catch (...) {
    PackageData.setSize(offset);
    throw;
  }
  JpegProgressive = header.progressive();
  record.Width = header.width;
  record.Height = header.height;
  record.Offset = static_cast<int32_t>(offset);
  record.Size = static_cast<int32_t>(size);
}

void PackageStore::appendJpegBytes(TImageRecord& record, const JpegImage& jpeg) {
  const int64_t offset = PackageData.size();
  const int64_t size = jpeg.size();
  // Offsets and sizes are signed 32-bit: the data block stays below 2 GiB.
  if (offset + size > INT32_MAX) throw EPackageTooLarge();
  PackageData.seek(offset);
  try {
    PackageData.write(jpeg.bytes().data(), size);
  } catch (...) {
    PackageData.setSize(offset);
    throw;
  }
  record.Offset = static_cast<int32_t>(offset);
  record.Size = static_cast<int32_t>(size);
}

int32_t PackageStore::Ajouter(const QString& pickedFile) {
  // Every step that can fail runs before the table changes; a picture that
  // fails takes its bytes back off the data block.
  ImageTable.reserve(static_cast<size_t>(ImageCount) + 2);
  const TImageRecord record =
      appendPickedFile(pickedFile, ImageTable.empty() ? TImageRecord{} : ImageTable[0]);
  if (record.Kind < 0) return -1;
  if (ImageTable.empty()) ImageTable.emplace_back();
  ImageTable.resize(static_cast<size_t>(ImageCount) + 2);
  ++ImageCount;
  ImageTable[ImageCount] = record;
  markChanged();
  return ImageCount;
}

int32_t PackageStore::Wstawiaj(int32_t currentIndex, const QString& pickedFile) {
  if (currentIndex < 1 || currentIndex > ImageCount) throw std::out_of_range("Wstawiaj: no picture selected");
  // The new record starts from the one it displaces, as the table shift
  // leaves it.
  ImageTable.reserve(static_cast<size_t>(ImageCount) + 2);
  const TImageRecord record = appendPickedFile(pickedFile, ImageTable[currentIndex]);
  if (record.Kind < 0) return -1;
  ImageTable.resize(static_cast<size_t>(ImageCount) + 2);
  ++ImageCount;
  for (int32_t i = ImageCount - 1; i >= currentIndex; --i) ImageTable[i + 1] = ImageTable[i];
  ImageTable[currentIndex] = record;
  markChanged();
  return currentIndex;
}

void PackageStore::deletePicture(int32_t index) {
  if (index < 1 || index > ImageCount) throw std::out_of_range("deletePicture: no picture selected");
  const TImageRecord removed = ImageTable[index];
  markChanged();
  for (int32_t i = index; i <= ImageCount - 1; ++i) ImageTable[i] = ImageTable[i + 1];
  --ImageCount;
  try {
    ReorganizujPakiet();
  } catch (...) {
    // The compaction changed nothing; put the record back where it was.
    ++ImageCount;
    for (int32_t i = ImageCount - 1; i >= index; --i) ImageTable[i + 1] = ImageTable[i];
    ImageTable[index] = removed;
    throw;
  }
}

LoadedPicture PackageStore::LoadImageBitmap(const TImageRecord& record) {
  LoadedPicture picture;
  // A range outside the data block raises before the JPEG object is touched.
  const CarriedFlag carried(JpegProgressive, picture.JpegImage);
  kadrix::LoadImageBitmap(record, PackageData, picture.JpegImage, picture.SourceBitmap);
  return picture;
}

LoadedPicture PackageStore::loadUprightPicture(const TImageRecord& record) {
  LoadedPicture picture;
  const CarriedFlag carried(JpegProgressive, picture.JpegImage);
  loadStoredJpeg(record, picture.JpegImage);
  picture.SourceBitmap = picture.JpegImage.decodeUpright();
  return picture;
}

void PackageStore::loadStoredJpeg(const TImageRecord& record, JpegImage& jpeg) {
  const std::span<const uint8_t> bytes = storedBytes(record);
  PackageData.seek(int64_t{record.Offset} + record.Size);
  jpeg.loadFromBytes(bytes);
}

std::span<const uint8_t> PackageStore::storedBytes(const TImageRecord& record) const {
  const int64_t offset = record.Offset;
  const int64_t size = record.Size;
  if (offset < 0 || size < 0 || offset + size > PackageData.size()) throw EReadError();
  return {PackageData.data() + offset, static_cast<size_t>(size)};
}

std::span<const uint8_t> PackageStore::pictureBytes(int32_t index) const {
  const TImageRecord* record = picture(index);
  if (record == nullptr) throw std::out_of_range("picture index");
  return storedBytes(*record);
}

void PackageStore::writePictureInSourceFormat(const TImageRecord& record, Stream& out) {
  JpegImage jpeg;
  const CarriedFlag carried(JpegProgressive, jpeg);
  loadStoredJpeg(record, jpeg);
  writeInSourceFormat(jpeg, record.Kind, out);
}

void PackageStore::writePictureInSourceFormat(const TImageRecord& record, const QString& path) {
  // Written under a temporary name and renamed into place once whole: a bad
  // picture or a failed write never leaves a damaged file at path.
  JpegImage jpeg;
  const CarriedFlag carried(JpegProgressive, jpeg);
  loadStoredJpeg(record, jpeg);
  AtomicFile file(localPath(path));
  {
    const std::unique_ptr<FileStream> stream = file.stream();  // its errors name path
    writeInSourceFormat(jpeg, record.Kind, *stream);
    stream->close();
  }
  file.commit();
}

const TImageRecord* PackageStore::picture(int32_t index) const {
  if (index < 1 || index > ImageCount || static_cast<size_t>(index) >= ImageTable.size()) return nullptr;
  return &ImageTable[index];
}

}  // namespace kadrix
