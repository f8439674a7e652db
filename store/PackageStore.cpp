// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/PackageStore.h"

// Standard
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <utility>

// Qt
#include <QTransform>

// Local
#include "container/ECorruptFile.h"
#include "platform/Exceptions.h"
#include "platform/ExifOrientation.h"
#include "platform/FileStream.h"
#include "platform/HeldFile.h"
#include "platform/JpegTurn.h"
#include "platform/LocalPath.h"
#include "store/InnerPackage.h"
#include "store/PackageErrors.h"

namespace kadrix {

namespace {

// Keys are never used twice in a process, whichever store makes them.
std::atomic<uint64_t> lastKey{0};

}  // namespace

// Cuts at the first dot, not the last: "a.b.pak" gives "a". A name with no dot comes back whole,
// and one starting with a dot gives an empty name.
QString NomPaquet(const QString& fileName) {
  const qsizetype dot = fileName.indexOf(u'.');
  return dot < 0 ? fileName : fileName.left(dot);
}

PackageStore::PackageStore() = default;

PackageStore::~PackageStore() {
  if (sensitive_) wipeData();
}

// Overwrites the data block, the save buffer and every slot's name bytes, slot 0 included, without
// changing any size; clearing is left to the caller.
void PackageStore::wipeData() {
  PackageData.wipe();
  SaveBuffer.wipe();
  for (TImageRecord& record : ImageTable) record.Name.fill(0);
}

// Unlike newPackage, this leaves no slot 0. templateRecord then gives the all-zero record, and the
// next placeRecord or setTemplateRecord makes slot 0 anew. Wiping comes first, so secret bytes are
// overwritten before clear and shrink_to_fit release them.
void PackageStore::closePackage() {
  if (sensitive_) wipeData();
  PackageData.clear();
  ImageTable.clear();
  ImageTable.shrink_to_fit();
  keys_.clear();
  keys_.shrink_to_fit();
  ImageCount = 0;
  PackageName.clear();
  markChanged();
}

// --- Reading -----------------------------------------------------------------

const TImageRecord* PackageStore::picture(int32_t index) const {
  // Slot 0 holds the template and is never a picture, so valid indices run from 1 to ImageCount;
  // the size test also covers a table shorter than the count.
  if (index < 1 || index > ImageCount || static_cast<size_t>(index) >= ImageTable.size()) return nullptr;
  return &ImageTable[static_cast<size_t>(index)];
}

std::span<const TImageRecord> PackageStore::records() const {
  if (ImageTable.empty()) return {};
  // Slot 0 is skipped, and so are the slots past ImageCount that deletePicture leaves behind.
  return std::span<const TImageRecord>(ImageTable).subspan(1, static_cast<size_t>(ImageCount));
}

const TImageRecord& PackageStore::templateRecord() const {
  static const TImageRecord none{};
  return ImageTable.empty() ? none : ImageTable[0];
}

StoredBytes PackageStore::storedBytes(const TImageRecord& record) const {
  return PackageData.bytes(record.Offset, record.Size);
}

StoredBytes PackageStore::storedHead(const TImageRecord& record) const {
  // The range is checked before any byte is read. At most kHeadBytes come back, so a picture
  // smaller than that yields all its bytes.
  if (!inDataBlock(record)) throw EReadError();
  return PackageData.bytes(record.Offset, std::min<int64_t>(record.Size, kHeadBytes));
}

StoredBytes PackageStore::pictureBytes(int32_t index) const {
  checkIndex(index, "pictureBytes");
  return storedBytes(ImageTable[static_cast<size_t>(index)]);
}

void PackageStore::loadStoredJpeg(const TImageRecord& record, JpegImage& jpeg) const {
  jpeg.loadFromBytes(storedBytes(record).span());
}

uint64_t PackageStore::pictureKey(int32_t index) const {
  // 0 means no picture: keys start at 1, because ++lastKey on a counter that starts at 0 gives 1
  // first, so 0 never names a picture.
  return picture(index) == nullptr ? 0 : keys_[static_cast<size_t>(index)];
}

void PackageStore::newKeys(size_t first, size_t last) {
  // keys_ is first made as long as the table, so the two stay parallel. The range is inclusive and
  // clipped at the table's end, so first 1 with last 0 (an empty package) assigns nothing.
  keys_.resize(ImageTable.size());
  for (size_t i = first; i <= last && i < keys_.size(); ++i) keys_[i] = ++lastKey;
}

void PackageStore::checkIndex(int32_t index, const char* operation) const {
  if (picture(index) == nullptr) throw std::out_of_range(std::string(operation) + ": no such picture");
}

// --- Package -----------------------------------------------------------------

void PackageStore::newPackage(const QString& name) {
  // The new table holds only slot 0, with a fresh template record and key 0. The data block's
  // secrecy is set again after clearing, so it follows sensitive_.
  QString copy = name;
  if (sensitive_) wipeData();
  ImageTable.assign(1, TImageRecord::templateRecord());
  keys_.assign(1, 0);
  ImageCount = 0;
  PackageData.clear();
  PackageData.setSecret(sensitive_);
  PackageName.swap(copy);
  markChanged();
}

void PackageStore::installPackage(std::vector<TImageRecord>& records, DataBlock& data,
                                  const QString& fileName) {
  // Slot 0 stays as it was (all zero when the table had no slots).
  records.insert(records.begin(), templateRecord());
  installTable(records, data, fileName);
}

void PackageStore::installTable(std::vector<TImageRecord>& records, DataBlock& data,
                                const QString& fileName) {
  // The name is worked out before anything is swapped: NomPaquet cuts the file-name part at its
  // first dot. The swaps leave the old table, keys and data in records, keys and data.
  QString name = NomPaquet(fileNamePart(fileName));
  // Nothing below can fail: the package is replaced whole or not at all.
  std::vector<uint64_t> keys(records.size());
  ImageTable.swap(records);
  keys_.swap(keys);
  // Slot 0 is the template, so a table of n + 1 slots holds n pictures.
  ImageCount = static_cast<int32_t>(ImageTable.size() - 1);
  // Every picture gets a key never used before, so nothing keyed to the old package can match the
  // new one.
  newKeys(1, ImageTable.size() - 1);
  PackageData.swap(data);
  PackageData.setSecret(sensitive_);
  PackageName.swap(name);
  if (sensitive_) {
    // The package replaced was secret: its bytes and names go.
    data.wipe();
    for (TImageRecord& record : records) record.Name.fill(0);
  }
  data.clear();
  markChanged();
}

void PackageStore::replacePackage(std::vector<TImageRecord> records, MemoryStream&& data,
                                  const QString& fileName) {
  // Each record is checked before anything changes, and faults number pictures from 1. With a
  // 12-byte block, a first record at Offset 10 with Size 5 ends at 15 and raises PictureRange for
  // picture 1. The sum is taken in 64 bits, so two large int32 values cannot wrap.
  for (size_t i = 0; i < records.size(); ++i) {
    const TImageRecord& r = records[i];
    if (r.storedNameLength() > TImageRecord::kMaxNameLength) {
      throw EPackageDamaged(EPackageDamaged::Fault::NameLength, static_cast<int64_t>(i + 1));
    }
    if (r.Offset < 0 || r.Size < 0 || int64_t{r.Offset} + r.Size > data.size()) {
      throw EPackageDamaged(EPackageDamaged::Fault::PictureRange, static_cast<int64_t>(i + 1));
    }
  }
  DataBlock taken;
  taken.adopt(std::move(data));
  installPackage(records, taken, fileName);
}

void PackageStore::ChargerUnPaquet(const QString& path) {
  const std::string local = localPath(path);
  // The file is read whole into the block the data block will live in.
  MemoryStream inner;
  {
    FileStream file(local, FileStream::Mode::Read);
    inner.readFrom(file, file.size());
  }
  try {
    ChargerUnPaquet(std::move(inner), path);
  } catch (const EReadError&) {
    throw EReadError(local);  // the same cut-off, naming the file
  }
}

void PackageStore::ChargerUnPaquet(MemoryStream&& inner, const QString& fileName,
                                   const ProgressHook& progress) {
  // The table is allocated once, slot 0 included: a package of millions of
  // records is never copied to make room in front.
  InnerPackage::Decoded decoded = InnerPackage::decode(inner.bytes(), progress, 1);
  // decode was asked to leave one slot in front (its last argument, 1), and that slot now gets the
  // store's template.
  decoded.records[0] = templateRecord();
  // Checked: nothing is left to do but take the bytes over, so the last
  // word to progress comes first. The data block stays where it lies; the
  // records in front of it are dropped.
  const int64_t size = inner.size();
  ProgressStream::report(progress, size, size);
  MemoryStream data;
  data.swap(inner);
  // Bytes after the data block are cut off, then the records in front are dropped. With dataOffset
  // 100, 1000 data bytes and a 1200-byte inner package, the size becomes 1100 and the block keeps
  // its 1000 bytes.
  data.setSize(decoded.dataOffset + static_cast<int64_t>(decoded.data.size()));
  data.dropFront(decoded.dataOffset);
  DataBlock block;
  block.adopt(std::move(data));
  installTable(decoded.records, block, fileName);
}

void PackageStore::takePackageInFile(InnerPackage::Decoded&& decoded, std::shared_ptr<const HeldFile> file,
                                     int64_t dataStart, const QString& fileName) {
  if (decoded.records.empty()) throw std::invalid_argument("takePackageInFile: no slot for the template");
  decoded.records[0] = templateRecord();
  DataBlock block;
  // The block refers to dataSize bytes of the held file, starting at dataStart; no picture byte is
  // read here.
  block.appendFile(std::move(file), dataStart, decoded.dataSize);
  installTable(decoded.records, block, fileName);
}

void PackageStore::nowInFile(std::shared_ptr<const HeldFile> file, int64_t dataStart) {
  DataBlock block;
  // The new block has the current block's size and is taken to start at dataStart in file. The
  // records keep their offsets, and the swap releases the old block.
  block.appendFile(std::move(file), dataStart, PackageData.size());
  PackageData.swap(block);
  PackageData.setSecret(sensitive_);
}

MemoryStream PackageStore::WritePackage() const {
  // The whole data block is copied into a vector before encoding, so the package is held in memory
  // more than once.
  const std::vector<uint8_t> data = PackageData.toVector();
  return InnerPackage::encode(records(), data);
}

void PackageStore::movePackageIntoSaveBuffer() {
  const int64_t header = InnerPackage::headerSize(ImageCount);
  const int64_t dataSize = PackageData.size();
  InnerPackage::size(ImageCount, dataSize);
  SaveBuffer.clear();
  // When the block is one memory stream, it moves into SaveBuffer whole. If making room in front
  // then fails, it goes back, so PackageData is as it was.
  if (PackageData.takeStream(SaveBuffer)) {
    // A data block read from a file has its header's room in front of it;
    // otherwise the room is made there (a large block's pages move, not its
    // bytes).
    try {
      SaveBuffer.extendFront(header);
    } catch (...) {
      PackageData.adopt(std::move(SaveBuffer));
      throw;
    }
  } else {
    // Runs of the file and of memory are gathered behind the header.
    MemoryStream gathered;
    // Room for header and data is reserved in one step. The data is read in behind the header's
    // room, and PackageData is cleared last, as restorePackageData requires.
    gathered.reserve(header + dataSize);
    gathered.extend(header);
    PackageData.read(0, dataSize, gathered.extend(dataSize));
    SaveBuffer.swap(gathered);
    PackageData.clear();
  }
  // The room in front now gets the header and records, and the cursor is left at the end.
  InnerPackage::encodeHeader(records(), static_cast<int32_t>(dataSize), SaveBuffer.data());
  SaveBuffer.seek(SaveBuffer.size());
}

void PackageStore::restorePackageData() {
  const int64_t header = InnerPackage::headerSize(ImageCount);
  // Only a buffer left by movePackageIntoSaveBuffer is accepted: an empty data block and at least
  // a header's bytes. Afterwards the data block lies in memory, even when it came from a file.
  if (PackageData.size() != 0 || SaveBuffer.size() < header) {
    throw std::logic_error("restorePackageData: SaveBuffer does not hold the package");
  }
  // The data block stays where it is; the header in front of it is dropped.
  SaveBuffer.dropFront(header);
  MemoryStream data;
  data.swap(SaveBuffer);
  PackageData.adopt(std::move(data));
  PackageData.setSecret(sensitive_);
}

void PackageStore::withInnerPackage(const std::function<void(MemoryStream& inner)>& use) {
  // use sees the whole inner package in SaveBuffer. The data block comes back on both paths, so
  // the store stays usable after an exception.
  movePackageIntoSaveBuffer();
  try {
    use(SaveBuffer);
  } catch (...) {
    restorePackageData();
    throw;
  }
  restorePackageData();
}

void PackageStore::ReorganizujPakiet() {
  // The pictures' runs are listed back to back; no byte is copied. The new
  // offsets are kept aside until the new block is whole, so a failure
  // leaves the package as it was.
  std::vector<std::pair<int64_t, int64_t>> ranges;
  // Example: pictures at Offset 50 Size 10 and Offset 0 Size 20 get offsets 0 and 10 in a 30-byte
  // block. Bytes no picture refers to, such as a deleted picture's, are left out. A record outside
  // the block raises EReadError before anything changes.
  ranges.reserve(static_cast<size_t>(ImageCount));
  std::vector<int32_t> offsets(static_cast<size_t>(ImageCount) + 1);
  int64_t total = 0;
  for (int32_t i = 1; i <= ImageCount; ++i) {
    const TImageRecord& r = ImageTable[static_cast<size_t>(i)];
    if (r.Offset < 0 || r.Size < 0 || int64_t{r.Offset} + r.Size > PackageData.size()) throw EReadError();
    offsets[static_cast<size_t>(i)] = static_cast<int32_t>(total);
    ranges.emplace_back(r.Offset, r.Size);
    total += r.Size;
  }
  DataBlock compacted = PackageData.gather(ranges);
  for (int32_t i = 1; i <= ImageCount; ++i)
    ImageTable[static_cast<size_t>(i)].Offset = offsets[static_cast<size_t>(i)];
  PackageData.swap(compacted);
  markChanged();
}

int32_t PackageStore::appendBytes(MemoryStream&& bytes) {
  const int64_t offset = PackageData.size();
  // Offsets are int32, so the block stops at INT32_MAX bytes. With the block at INT32_MAX - 10, a
  // 20-byte picture raises EPackageTooLarge and nothing is appended.
  if (offset + bytes.size() > INT32_MAX) throw EPackageTooLarge();
  PackageData.append(std::move(bytes));
  return static_cast<int32_t>(offset);
}

// --- Pictures ----------------------------------------------------------------

void PackageStore::placeRecord(int32_t index, const TImageRecord& record) {
  // An empty table first gets slot 0. ImageCount + 2 slots hold slot 0, the pictures and the new
  // one. Slots from index up move one place, from the back so none is overwritten, and index
  // ImageCount + 1 appends with no move. Only the placed picture gets a new key.
  if (ImageTable.empty()) ImageTable.emplace_back();
  ImageTable.resize(static_cast<size_t>(ImageCount) + 2);
  keys_.resize(ImageTable.size());
  ++ImageCount;
  for (int32_t i = ImageCount - 1; i >= index; --i) {
    ImageTable[static_cast<size_t>(i) + 1] = ImageTable[static_cast<size_t>(i)];
    keys_[static_cast<size_t>(i) + 1] = keys_[static_cast<size_t>(i)];
  }
  ImageTable[static_cast<size_t>(index)] = record;
  newKeys(static_cast<size_t>(index), static_cast<size_t>(index));
  markChanged();
}

namespace {

// record's kind, size and name on the stored picture's place.
TImageRecord keptDetails(TImageRecord placed, const std::optional<TImageRecord>& kept) {
  // Offset and Size stay those of the new bytes, whatever record is kept.
  if (kept) {
    placed.Kind = kept->Kind;
    placed.Width = kept->Width;
    placed.Height = kept->Height;
    placed.Name = kept->Name;
  }
  return placed;
}

}  // namespace

int32_t PackageStore::Ajouter(const QString& pickedFile, const std::optional<TImageRecord>& kept) {
  // Every step that can fail runs before the table changes; a picture that
  // fails takes its bytes back off the data block.
  ImageTable.reserve(static_cast<size_t>(ImageCount) + 2);
  // With both tables reserved ahead, placeRecord's resizes do not reallocate after the bytes are
  // appended.
  keys_.reserve(static_cast<size_t>(ImageCount) + 2);
  MemoryStream bytes;
  TImageRecord record = importPictureFile(pickedFile, templateRecord(), bytes, JpegProgressive);
  // A negative Kind from importPictureFile returns -1 before the data block or the table is
  // touched.
  if (record.Kind < 0) return -1;
  record.Offset = appendBytes(std::move(bytes));
  placeRecord(ImageCount + 1, keptDetails(record, kept));
  return ImageCount;
}

int32_t PackageStore::Wstawiaj(int32_t currentIndex, const QString& pickedFile,
                               const std::optional<TImageRecord>& kept) {
  checkIndex(currentIndex, "Wstawiaj");
  ImageTable.reserve(static_cast<size_t>(ImageCount) + 2);
  keys_.reserve(static_cast<size_t>(ImageCount) + 2);
  MemoryStream bytes;
  // The picture at currentIndex is the import's starting record. The new picture takes
  // currentIndex, and the one there moves to currentIndex + 1.
  TImageRecord record =
      importPictureFile(pickedFile, ImageTable[static_cast<size_t>(currentIndex)], bytes, JpegProgressive);
  if (record.Kind < 0) return -1;
  record.Offset = appendBytes(std::move(bytes));
  placeRecord(currentIndex, keptDetails(record, kept));
  return currentIndex;
}

int32_t PackageStore::insertPicture(int32_t index, const TImageRecord& record,
                                    std::span<const uint8_t> bytes) {
  // Index ImageCount + 1 appends; any index from 1 to ImageCount inserts before the picture there.
  if (index < 1 || index > ImageCount + 1) throw std::out_of_range("insertPicture: no such place");
  // Copied before the table grows: record may be one of the table's own.
  TImageRecord placed = record;
  const int64_t offset = PackageData.size();
  const auto size = static_cast<int64_t>(bytes.size());
  if (offset + size > INT32_MAX) throw EPackageTooLarge();
  ImageTable.reserve(static_cast<size_t>(ImageCount) + 2);
  keys_.reserve(static_cast<size_t>(ImageCount) + 2);
  // The size check has already run, so an oversized picture changes neither the block nor the
  // table.
  PackageData.append(bytes);
  placed.Offset = static_cast<int32_t>(offset);
  placed.Size = static_cast<int32_t>(size);
  placeRecord(index, placed);
  return index;
}

void PackageStore::deletePicture(int32_t index) {
  checkIndex(index, "deletePicture");
  const TImageRecord removed = ImageTable[static_cast<size_t>(index)];
  const uint64_t removedKey = keys_[static_cast<size_t>(index)];
  // The table keeps its length, so the last slot still holds a copy after the shift; picture() and
  // records() stop at ImageCount.
  for (int32_t i = index; i <= ImageCount - 1; ++i) {
    ImageTable[static_cast<size_t>(i)] = ImageTable[static_cast<size_t>(i) + 1];
    keys_[static_cast<size_t>(i)] = keys_[static_cast<size_t>(i) + 1];
  }
  --ImageCount;
  try {
    // The removed picture's bytes are dropped here, because no record from 1 to ImageCount refers
    // to them any more; the compaction also marks the change.
    ReorganizujPakiet();
  } catch (...) {
    // The compaction changed nothing; put the record back where it was.
    ++ImageCount;
    for (int32_t i = ImageCount - 1; i >= index; --i) {
      ImageTable[static_cast<size_t>(i) + 1] = ImageTable[static_cast<size_t>(i)];
      keys_[static_cast<size_t>(i) + 1] = keys_[static_cast<size_t>(i)];
    }
    ImageTable[static_cast<size_t>(index)] = removed;
    keys_[static_cast<size_t>(index)] = removedKey;
    throw;
  }
}

void PackageStore::movePictures(int32_t first, int32_t n, int32_t to) {
  // Both the moved range and its target must lie within 1 to ImageCount. With five pictures, first
  // 2, n 2 and to 4 rotate slots 2 to 5, so the order becomes 1, 4, 5, 2, 3. Keys are rotated the
  // same way and follow their pictures.
  if (n < 0 || first < 1 || to < 1 || int64_t{first} + n - 1 > ImageCount ||
      int64_t{to} + n - 1 > ImageCount) {
    throw std::out_of_range("movePictures: no such pictures");
  }
  if (n == 0 || first == to) return;
  const auto rotate = [&](auto& table) {
    const auto at = [&](int32_t i) { return table.begin() + i; };
    if (to < first) {
      std::rotate(at(to), at(first), at(first + n));
    } else {
      std::rotate(at(first), at(first + n), at(to + n));
    }
  };
  rotate(ImageTable);
  rotate(keys_);
  markChanged();
}

void PackageStore::reorderPictures(std::span<const int32_t> order) {
  // order[k] names the old picture that becomes picture k + 1, so {2, 1, 3} swaps the first two.
  // Duplicates and numbers out of range are refused before anything moves, and an order that moves
  // nothing returns without marking a change.
  if (order.size() != size_t(ImageCount)) throw std::invalid_argument("reorderPictures: not a permutation");
  std::vector<bool> seen(order.size() + 1, false);
  bool moved = false;
  for (size_t k = 0; k < order.size(); ++k) {
    const int32_t n = order[k];
    if (n < 1 || n > ImageCount || seen[size_t(n)])
      throw std::invalid_argument("reorderPictures: not a permutation");
    seen[size_t(n)] = true;
    moved = moved || n != int32_t(k) + 1;
  }
  if (!moved) return;
  // The records are copied aside first, because writing in place would read slots already
  // overwritten.
  std::vector<TImageRecord> records;
  std::vector<uint64_t> keys;
  records.reserve(order.size());
  keys.reserve(order.size());
  for (const int32_t n : order) {
    records.push_back(ImageTable[size_t(n)]);
    keys.push_back(keys_[size_t(n)]);
  }
  std::copy(records.begin(), records.end(), ImageTable.begin() + 1);
  std::copy(keys.begin(), keys.end(), keys_.begin() + 1);
  markChanged();
}

void PackageStore::renamePicture(int32_t index, std::string_view nameBytes) {
  checkIndex(index, "renamePicture");
  ImageTable[static_cast<size_t>(index)].setNameBytes(nameBytes);
  markChanged();
}

void PackageStore::replacePicture(int32_t index, const TImageRecord& record, std::span<const uint8_t> bytes) {
  checkIndex(index, "replacePicture");
  const TImageRecord old = ImageTable[static_cast<size_t>(index)];
  if (old.Offset < 0 || old.Size < 0 || int64_t{old.Offset} + old.Size > PackageData.size())
    throw EReadError();
  TImageRecord placed = record;
  // At the same size, the bytes are overwritten where they lie, no compaction is needed, and the
  // record keeps its offset and size. Either path gives the picture a new key, so anything keyed
  // to the old picture misses.
  if (static_cast<size_t>(old.Size) == bytes.size()) {
    PackageData.overwrite(old.Offset, bytes);
    placed.Offset = old.Offset;
    placed.Size = old.Size;
    ImageTable[static_cast<size_t>(index)] = placed;
    newKeys(static_cast<size_t>(index), static_cast<size_t>(index));
    markChanged();
    return;
  }
  // The new bytes go to the end; compaction drops the old ones.
  const int64_t offset = PackageData.size();
  const auto size = static_cast<int64_t>(bytes.size());
  if (offset + size > INT32_MAX) throw EPackageTooLarge();
  PackageData.append(bytes);
  placed.Offset = static_cast<int32_t>(offset);
  placed.Size = static_cast<int32_t>(size);
  ImageTable[static_cast<size_t>(index)] = placed;
  try {
    ReorganizujPakiet();
  } catch (...) {
    // The old record and the block's old length come back.
    ImageTable[static_cast<size_t>(index)] = old;
    PackageData.truncate(offset);
    throw;
  }
  newKeys(static_cast<size_t>(index), static_cast<size_t>(index));
}

void PackageStore::setTemplateRecord(const TImageRecord& record) {
  // A table with no slot 0 gets one, with key 0, so keys_ stays as long as the table.
  if (ImageTable.empty()) {
    ImageTable.emplace_back();
    keys_.assign(1, 0);
  }
  ImageTable[0] = record;
}

// --- Decoding and export -------------------------------------------------------

LoadedPicture PackageStore::LoadImageBitmap(const TImageRecord& record) {
  LoadedPicture picture;
  // A range outside the data block raises before the JPEG object is touched.
  const CarriedFlag carried(JpegProgressive, picture.JpegImage);
  loadStoredJpeg(record, picture.JpegImage);
  picture.SourceBitmap = picture.JpegImage.decode();
  return picture;
}

LoadedPicture PackageStore::loadUprightPicture(const TImageRecord& record) {
  LoadedPicture picture;
  const CarriedFlag carried(JpegProgressive, picture.JpegImage);
  loadStoredJpeg(record, picture.JpegImage);
  // Using decodeUpright instead of decode is the only difference from LoadImageBitmap.
  picture.SourceBitmap = picture.JpegImage.decodeUpright();
  return picture;
}

void PackageStore::turnPicture(int32_t index, bool clockwise) {
  checkIndex(index, "turnPicture");
  const TImageRecord old = ImageTable[static_cast<size_t>(index)];
  TImageRecord turned = old;
  const StoredBytes stored = storedBytes(old);
  // Records of Kind 0 are decoded upright, turned 90 or 270 degrees and encoded again with the
  // source's progressive setting. Width and height come from the new encoding.
  if (old.Kind == 0) {
    JpegImage jpeg;
    loadStoredJpeg(old, jpeg);
    const QImage pixels = jpeg.decodeUpright().transformed(QTransform().rotate(clockwise ? 90 : 270));
    JpegImage encoded;
    encoded.setProgressive(jpeg.progressive());
    encoded.encode(pixels);
    turned.Width = encoded.width();
    turned.Height = encoded.height();
    replacePicture(index, turned, encoded.bytes());
    return;
  }
  // Other records turn their stored bytes directly. The transform first brings the picture upright
  // from its EXIF orientation, then makes the quarter turn, giving the new bytes and dimensions in
  // one step.
  const JpegTransform seen = JpegTransform::then(JpegTransform::upright(exifOrientation(stored.span())),
                                                 JpegTransform::quarterTurn(clockwise));
  const TurnedJpeg result = transformJpeg(stored.span(), seen);
  turned.Width = result.width;
  turned.Height = result.height;
  replacePicture(index, turned, result.bytes);
}

void PackageStore::writePictureInSourceFormat(const TImageRecord& record, Stream& out) {
  JpegImage jpeg;
  const CarriedFlag carried(JpegProgressive, jpeg);
  loadStoredJpeg(record, jpeg);
  writeInSourceFormat(jpeg, record.Kind, out);
}

void PackageStore::writePictureInSourceFormat(const TImageRecord& record, const QString& path) {
  JpegImage jpeg;
  const CarriedFlag carried(JpegProgressive, jpeg);
  loadStoredJpeg(record, jpeg);
  writeInSourceFormat(jpeg, record.Kind, path);
}

}  // namespace kadrix
