// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/PackageFile.h"

// Standard
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Qt
#include <QString>

// Local
#include "container/ECorruptFile.h"
#include "container/EOperationCancelled.h"
#include "container/QuavStreamCol.h"
#include "container/SealedStream.h"
#include "platform/AtomicFile.h"
#include "platform/Endian.h"
#include "platform/Exceptions.h"
#include "platform/FileStream.h"
#include "platform/HeldFile.h"
#include "platform/LocalPath.h"
#include "platform/MemoryStream.h"
#include "platform/Messages.h"
#include "store/InnerPackage.h"
#include "store/PackageErrors.h"
#include "store/PackageHeader.h"
#include "store/PackageStore.h"
#include "store/PictureImport.h"

namespace kadrix::PackageFile {

namespace {

// The container keeps nothing once the file operation has ended, however it
// ends.
struct ClearOnExit {
  TQuavStreams& container;
  ~ClearOnExit() { container.ClearStreams(); }
};

// The container's marks and key as a load found them; put back, and the
// copy of the key wiped, unless the open went through.
class KeptModes {
 public:
  explicit KeptModes(TQuavStreams& container)
      : container_(container),
        compressed_(container.Compressed()),
        encrypted_(container.Encrypted()),
        sealed_(container.Sealed()),
        key_(container.Key().copy()) {}
  ~KeptModes() {
    if (!kept_) {
      container_.SetCompressed(compressed_);
      container_.SetEncrypted(encrypted_);
      container_.SetSealed(sealed_);
      container_.SetKey(std::move(key_));
    }
  }
  KeptModes(const KeptModes&) = delete;
  KeptModes& operator=(const KeptModes&) = delete;
  // The file was opened: its marks and key stay.
  void keep() { kept_ = true; }

 private:
  TQuavStreams& container_;
  bool compressed_, encrypted_, sealed_;
  SecretBytes key_;
  bool kept_ = false;
};

// The container refuses the file as damaged: its OnCorrupt is told first.
[[noreturn]] void refuse(TQuavStreams& container) {
  if (container.OnCorrupt()) container.OnCorrupt()(container);
  throw ECorruptFile(CorruptLayer::Container);
}

// A file read front to back in windows, for walking its small fields.
class Window {
 public:
  explicit Window(const HeldFile& file) : file_(file) {}
  // The n bytes (at most kMost) from offset, which the caller knows are in
  // the file.
  const uint8_t* at(int64_t offset, int64_t n) {
    if (offset < start_ || offset + n > start_ + static_cast<int64_t>(bytes_.size())) {
      const int64_t length = std::min<int64_t>(kMost, file_.size() - offset);
      bytes_.resize(static_cast<size_t>(length));
      file_.read(offset, length, bytes_.data());
      start_ = offset;
    }
    return bytes_.data() + (offset - start_);
  }
  static constexpr int64_t kMost = 1 << 17;  // a name of 65535 bytes and its fields fit

 private:
  const HeldFile& file_;
  std::vector<uint8_t> bytes_;
  int64_t start_ = 0;
};

struct Place {
  int64_t offset = 0;
  int64_t size = 0;
};

// Where the entry PayloadEntryName's bytes lie in a stored, unencrypted
// container file, read as TQuavStreams reads one (docs/FORMAT.md 3.2, 3.3):
// the same refusals, in the same order, and the same entry when names
// repeat (the last one's bytes), without reading any entry's bytes.
std::optional<Place> locatePayload(const HeldFile& file, TQuavStreams& container) {
  constexpr int64_t kSignature = sizeof(PackageHeader::kSignature);
  const int64_t size = file.size();
  Window window(file);
  int64_t at = 2;
  if (size - at < kSignature || !std::equal(PackageHeader::kSignature, PackageHeader::kSignature + kSignature,
                                            window.at(at, kSignature))) {
    refuse(container);
  }
  at += kSignature;
  if (size - at < 4) refuse(container);
  const int32_t count = loadI32_le(window.at(at, 4));
  at += 4;
  std::optional<Place> found;
  for (int32_t i = 0; i < count; ++i) {
    if (size - at < 2) refuse(container);
    const uint8_t* length = window.at(at, 2);
    const int64_t nameSize = length[0] | length[1] << 8;
    if (size - at - 2 < nameSize + 4) refuse(container);  // ends in the name or the data size
    const uint8_t* fields = window.at(at, 2 + nameSize + 4);
    const int32_t dataSize = loadI32_le(fields + 2 + nameSize);
    if (dataSize < 0) refuse(container);
    // Declared data past the end is the stream's read error.
    if (size - at - 6 - nameSize < dataSize) throw EReadError();
    if (PackageHeader::isPayloadName({fields + 2, static_cast<size_t>(nameSize)})) {
      found = Place{at + 6 + nameSize, dataSize};
    }
    at += 6 + nameSize + dataSize;
  }
  return found;
}

// A plain package file opened where its pictures lie: its fields and records
// are read, its data block stays in the file, which the store holds.
Opened openInPlace(TQuavStreams& container, std::shared_ptr<const HeldFile> file, const QString& path,
                   PackageStore& store, const std::function<void()>& afterRead) {
  const std::optional<Place> place = locatePayload(*file, container);
  if (afterRead) afterRead();
  if (!place) return Opened::NoPayload;
  const ProgressHook& progress = container.OnProgress();
  uint8_t first[4] = {};
  const int64_t firstBytes = std::min<int64_t>(place->size, 4);
  file->read(place->offset, firstBytes, first);
  const int32_t count = InnerPackage::checkedCount({first, static_cast<size_t>(firstBytes)}, place->size);
  std::vector<uint8_t> header(static_cast<size_t>(InnerPackage::headerSize(count)));
  file->read(place->offset, static_cast<int64_t>(header.size()), header.data());
  InnerPackage::Decoded decoded = InnerPackage::decodeHeader(header, place->size, progress, 1);
  ProgressStream::report(progress, place->size, place->size);
  const int64_t dataStart = place->offset + decoded.dataOffset;
  store.takePackageInFile(std::move(decoded), std::move(file), dataStart, path);
  return Opened::Package;
}

bool storedAndPlain(const uint8_t flags[2]) {
  return flags[0] != PackageHeader::kCompressedFlag && flags[1] != PackageHeader::kEncryptedFlag &&
         flags[1] != SealedStream::kSealedFlag;
}

}  // namespace

Opened open(TQuavStreams& container, const QString& path, PackageStore& store,
            const std::function<void()>& afterRead) {
  const ClearOnExit clear{container};
  KeptModes modes(container);
  const std::string local = localPath(path);
  std::shared_ptr<const HeldFile> file = HeldFile::open(local);
  if (file->size() < 2) refuse(container);
  uint8_t flags[2];
  file->read(0, 2, flags);
  if (storedAndPlain(flags)) {
    const Opened opened = openInPlace(container, std::move(file), path, store, afterRead);
    if (opened == Opened::Package) {
      // As a load of a plain file leaves them; the key stays as it was.
      container.SetCompressed(false);
      container.SetEncrypted(false);
      container.SetSealed(false);
      modes.keep();
    }
    return opened;
  }
  file.reset();
  container.LoadFromFile(local);
  if (afterRead) afterRead();
  // The entry's bytes go to the store as they are, without a copy or a file.
  MemoryStream inner;
  if (!container.TakeStream(PayloadEntryName, inner)) return Opened::NoPayload;
  store.ChargerUnPaquet(std::move(inner), path, container.OnProgress());
  modes.keep();
  return Opened::Package;
}

OpenResult tryOpen(TQuavStreams& container, const QString& path, PackageStore& store,
                   const std::function<void()>& afterRead) {
  using Outcome = OpenResult::Outcome;
  // Errors of the container file and of the inner package are told apart by
  // whether the container file was read.
  bool read = false;
  try {
    const Opened opened = open(container, path, store, [&] {
      read = true;
      if (afterRead) afterRead();
    });
    return {opened == Opened::Package ? Outcome::Opened : Outcome::NoPackage, {}};
  } catch (const ECorruptFile& e) {
    return {read ? Outcome::Damaged : Outcome::Refused, e.what()};
  } catch (const EOperationCancelled&) {
    return {Outcome::Cancelled, {}};
  } catch (const EReadError&) {
    // The bytes read end inside an entry, or the inner package ends early.
    // The disk's own read errors are another kind (EFReadError) and raise.
    return {Outcome::CutShort, {}};
  }
}

std::string openFailure(const QString& path, const OpenResult& result) {
  using Outcome = OpenResult::Outcome;
  QString why;
  switch (result.outcome) {
    case Outcome::Refused:
    case Outcome::Damaged:
      why = QString::fromStdString(result.detail);
      break;
    case Outcome::CutShort:
      why = QString::fromUtf8(Messages::kOpenCutShort);
      break;
    case Outcome::NoPackage:
      why = QString::fromUtf8(Messages::kOpenNoPictures);
      break;
    case Outcome::Opened:
    case Outcome::Cancelled:
      break;
  }
  return QString::fromUtf8(Messages::kOpenFailed).arg(path, why).toStdString();
}

namespace {

// Whether a save through container writes a stored, unencrypted file.
bool savesPlain(const TQuavStreams& container) {
  return !container.Compressed() && !container.Sealed() &&
         !(container.Encrypted() && !container.Key().empty());
}

// Copies n bytes of from, at offset, to the end of out (at outOffset): by the
// system where it can (the file system may share the blocks), else through
// a buffer. The source is checked unchanged before and after.
void copyRange(const HeldFile& from, int64_t offset, int64_t n, FileStream& out, int64_t outOffset,
               const std::function<void(int64_t)>& copied) {
  from.checkUnchanged();
  bool bySystem = true;
  std::vector<uint8_t> buffer;  // only when the system cannot copy
  while (n > 0) {
    const auto piece = static_cast<size_t>(std::min<int64_t>(n, int64_t{1} << 24));
    ssize_t done = -1;
    if (bySystem) {
      loff_t in = offset, at = outOffset;
      done = ::copy_file_range(from.fd(), &in, out.fd(), &at, piece, 0);
      if (done < 0 && errno == EINTR) continue;
      if (done < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                       errno == EPERM || errno == ETXTBSY)) {
        bySystem = false;  // not between these two files: copied by hand below
        continue;
      }
      if (done < 0) throw EWriteError(out.path(), errno);
      if (done == 0) throw EReadError(from.path());  // the file is shorter than it was
    } else {
      buffer.resize(std::min<size_t>(piece, size_t{1} << 20));
      from.read(offset, static_cast<int64_t>(buffer.size()), buffer.data());
      out.seek(outOffset);
      out.write(buffer.data(), static_cast<int64_t>(buffer.size()));
      done = static_cast<ssize_t>(buffer.size());
    }
    offset += done;
    outOffset += done;
    n -= done;
    copied(done);
  }
  from.checkUnchanged();
}

// A stored, unencrypted package file written as its bytes lie: the fields
// and records from memory, each run of the data block copied from where it
// is (a file's runs without passing through memory). The store's data block
// then lies in the new file, as if it had just been opened.
void savePlain(TQuavStreams& container, const QString& path, PackageStore& store) {
  const DataBlock& data = store.dataBlock();
  const int64_t innerSize = InnerPackage::size(store.count(), data.size());
  MemoryStream head;
  TQuavStreams::WriteSingleEntryHead(head, PayloadEntryName, innerSize);
  const int64_t fields = head.size();
  const int64_t dataStart = fields + InnerPackage::headerSize(store.count());
  head.setSize(dataStart);
  InnerPackage::encodeHeader(store.records(), static_cast<int32_t>(data.size()), head.data() + fields);

  const ProgressHook& progress = container.OnProgress();
  const int64_t total = dataStart + data.size();
  int64_t written = 0;
  const auto told = [&](int64_t n) {
    written += n;
    ProgressStream::report(progress, written, total);
  };
  ProgressStream::report(progress, 0, total);
  AtomicFile file(localPath(path));
  std::shared_ptr<const HeldFile> saved;
  try {
    const std::unique_ptr<FileStream> stream = file.stream();
    stream->write(head.data(), head.size());
    told(head.size());
    data.forEachRun([&](const DataBlock::Run& run) {
      if (run.file != nullptr) {
        copyRange(*run.file, run.fileOffset, run.length, *stream, written, told);
      } else {
        for (int64_t done = 0; done < run.length;) {
          const int64_t piece = std::min(run.length - done, ProgressStream::kStep);
          stream->seek(written);
          stream->write(run.memory + done, piece);
          done += piece;
          told(piece);
        }
      }
    });
    stream->close();
    // Held before the file takes its name: the one just written, whatever
    // another program does with the name afterwards.
    saved = HeldFile::open(file.tempPath(), file.target());
  } catch (const EStreamError& e) {
    if (dynamic_cast<const EFileChanged*>(&e) != nullptr || dynamic_cast<const EFReadError*>(&e) != nullptr ||
        dynamic_cast<const EReadError*>(&e) != nullptr) {
      throw;  // the package's own file failed, not the target
    }
    // The user chose the target; the temporary name means nothing to them.
    throw EWriteError(file.target(), e.error(), e.operation());
  }
  file.commit();
  store.nowInFile(std::move(saved), dataStart);
}

}  // namespace

void save(TQuavStreams& container, const QString& path, PackageStore& store) {
  const ClearOnExit clear{container};
  if (savesPlain(container)) {
    savePlain(container, path, store);
    return;
  }
  // The package's bytes are lent to the container and come back from
  // wherever they are: still in the stream lent, or in the container's entry.
  store.withInnerPackage([&](MemoryStream& inner) {
    const auto giveBack = [&] {
      if (inner.size() == 0) container.TakeStream(PayloadEntryName, inner);
    };
    try {
      container.AddStream(PayloadEntryName, std::move(inner));
      AtomicFile file(localPath(path));
      try {
        const std::unique_ptr<FileStream> stream = file.stream();
        container.SaveToStream(*stream);
        stream->close();
      } catch (const EStreamError& e) {
        // The user chose the target; the temporary name means nothing to them.
        throw EWriteError(file.target(), e.error(), e.operation());
      }
      file.commit();
    } catch (...) {
      giveBack();
      throw;
    }
    giveBack();
  });
}

struct PlainWriter::Output {
  AtomicFile file;
  std::unique_ptr<FileStream> stream;
  explicit Output(const QString& path) : file(localPath(path)), stream(file.stream()) {}

  // Runs a write; its errors name the target, never the temporary file.
  template <typename Write>
  void writing(Write&& write) {
    try {
      write(*stream);
    } catch (const EStreamError& e) {
      throw EWriteError(file.target(), e.error(), e.operation());
    }
  }
};

PlainWriter::PlainWriter(const QString& path, int32_t count) : count_(count) {
  if (count < 0) throw std::invalid_argument("PlainWriter: a negative count");
  MemoryStream head;
  TQuavStreams::WriteSingleEntryHead(head, PayloadEntryName, 0);
  dataStart_ = head.size() + InnerPackage::headerSize(count);
  records_.reserve(static_cast<size_t>(count));
  out_ = std::make_unique<Output>(path);
}

PlainWriter::~PlainWriter() = default;

void PlainWriter::add(const QString& file) {
  if (records_.size() >= static_cast<size_t>(count_))
    throw std::logic_error("PlainWriter: more pictures than counted");
  const int64_t offset = records_.empty() ? 0 : int64_t{records_.back().Offset} + records_.back().Size;
  picture_.setSize(0);
  picture_.seek(0);
  TImageRecord record = importPictureFile(file, TImageRecord::templateRecord(), picture_, progressive_);
  if (record.Kind < 0) throw std::invalid_argument("PlainWriter: not a picture file");
  if (offset + record.Size > INT32_MAX) throw EPackageTooLarge();
  record.Offset = static_cast<int32_t>(offset);
  out_->writing([&](FileStream& stream) {
    stream.seek(dataStart_ + offset);
    stream.write(picture_.data(), record.Size);
  });
  records_.push_back(record);
}

void PlainWriter::commit() {
  if (records_.size() != static_cast<size_t>(count_)) throw std::logic_error("PlainWriter: pictures missing");
  const int64_t dataSize = records_.empty() ? 0 : int64_t{records_.back().Offset} + records_.back().Size;
  const int64_t innerSize = InnerPackage::size(count_, dataSize);
  MemoryStream head;
  TQuavStreams::WriteSingleEntryHead(head, PayloadEntryName, innerSize);
  const int64_t fields = head.size();
  head.setSize(dataStart_);
  InnerPackage::encodeHeader(records_, static_cast<int32_t>(dataSize), head.data() + fields);
  out_->writing([&](FileStream& stream) {
    stream.seek(0);
    stream.write(head.data(), head.size());
    stream.close();
  });
  out_->file.commit();
}

}  // namespace kadrix::PackageFile
