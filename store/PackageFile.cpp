// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/PackageFile.h"

// Standard
#include <climits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

// Qt
#include <QString>

// Local
#include "container/ECorruptFile.h"
#include "container/EOperationCancelled.h"
#include "container/QuavStreamCol.h"
#include "container/SealedStream.h"
#include "platform/AtomicFile.h"
#include "platform/Exceptions.h"
#include "platform/FileStream.h"
#include "platform/LocalPath.h"
#include "platform/MemoryStream.h"
#include "platform/Messages.h"
#include "store/InnerPackage.h"
#include "store/PackageErrors.h"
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

}  // namespace

Opened open(TQuavStreams& container, const QString& path, PackageStore& store,
            const std::function<void()>& afterRead) {
  const ClearOnExit clear{container};
  KeptModes modes(container);
  container.LoadFromFile(localPath(path));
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

void save(TQuavStreams& container, const QString& path, PackageStore& store) {
  const ClearOnExit clear{container};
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
