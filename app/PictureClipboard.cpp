// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PictureClipboard.h"

// Qt
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QStringList>

// Standard
#include <algorithm>
#include <exception>
#include <utility>

// Local
#include "platform/JpegImage.h"
#include "platform/MemoryStream.h"
#include "store/PackageStore.h"

namespace kadrix {

// Shared between PictureClipboard and each clipboard entry through shared_ptr, so wiping the block
// here empties it for every holder: an entry still on the desktop clipboard then answers nothing.
struct PictureClipboard::Copy {
  Pictures pictures;
  size_t current = 0;  // the one offered to programs that take one picture
  bool secret = false;

  void wipe() { pictures.block_.reset(); }
  // True when no record was gathered or when wipe has reset the block, so a wiped copy reads as
  // empty even though its records remain.
  bool empty() const { return pictures.empty() || pictures.block_.empty(); }
};

// Picture i lies between ends_[i-1] (0 for the first) and ends_[i] in the block. For example,
// sizes 10 and 20 give ends_ {10, 30}, so bytes(1) starts at 10 and is 20 long. Once wiped, every
// picture gives an empty span.
std::span<const uint8_t> PictureClipboard::Pictures::bytes(size_t i) const {
  const size_t start = i == 0 ? 0 : ends_.at(i - 1);
  if (block_.empty()) return {};
  return {reinterpret_cast<const uint8_t*>(block_.data()) + start, ends_.at(i) - start};
}

void PictureClipboard::Pictures::gather(std::vector<TImageRecord> records,
                                        const std::vector<std::span<const uint8_t>>& bytes) {
  records_ = std::move(records);
  // The records keep no place in any package, so each Offset is zeroed.
  for (TImageRecord& record : records_) record.Offset = 0;
  ends_.clear();
  size_t end = 0;
  // ends_ holds running totals of the part sizes, in the order of records.
  for (const std::span<const uint8_t> part : bytes) ends_.push_back(end += part.size());
  block_ = SecretBytes::gathered(bytes);
}

PictureClipboard::Pictures PictureClipboard::Pictures::copy() const {
  Pictures copied;
  copied.records_ = records_;
  copied.ends_ = ends_;
  copied.block_ = block_.copy();
  return copied;
}

namespace {

// The clipboard's entry for a copy: every type made from the copy only when
// it is asked for.
class PictureMime : public QMimeData {
 public:
  explicit PictureMime(std::shared_ptr<const PictureClipboard::Copy> copy) : copy_(std::move(copy)) {}

  // The private type, JPEG and PNG are always listed; the hint type only for a secret copy.
  QStringList formats() const override {
    QStringList types{QString::fromLatin1(PictureClipboard::kPrivateType), QStringLiteral("image/jpeg"),
                      QStringLiteral("image/png")};
    if (copy_->secret) types << QString::fromLatin1(PictureClipboard::kSecretHintType);
    return types;
  }
  // Answered from formats() so the two never disagree.
  bool hasFormat(const QString& type) const override { return formats().contains(type); }

 protected:
  // Each type is built only when a program asks. The private type carries every picture; JPEG and
  // PNG carry only the current one.
  QVariant retrieveData(const QString& type, QMetaType) const override {
    if (copy_->empty()) return QVariant();  // wiped: replaced or taken back
    const PictureClipboard::Pictures& pictures = copy_->pictures;
    if (type == QLatin1String(PictureClipboard::kPrivateType)) {
      std::vector<PictureClipboard::Source> all;
      for (size_t i = 0; i < pictures.size(); ++i) all.push_back({&pictures.record(i), pictures.bytes(i)});
      return PictureClipboard::encode(all);
    }
    // current was clamped to a valid index when the copy was made.
    const std::span<const uint8_t> bytes = pictures.bytes(copy_->current);
    if (type == QLatin1String("image/jpeg")) {
      return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    }
    if (type == QLatin1String("image/png")) return png(bytes);
    if (copy_->secret && type == QLatin1String(PictureClipboard::kSecretHintType)) {
      return QByteArrayLiteral("secret");
    }
    return QVariant();
  }

 private:
  // The picture upright, as PNG; nothing for one that does not decode.
  static QVariant png(std::span<const uint8_t> bytes) {
    // A picture that fails to load or decode throws; catching it here gives the asking program
    // nothing instead of letting the exception reach Qt.
    try {
      JpegImage jpeg;
      jpeg.loadFromBytes(bytes);
      const QImage picture = jpeg.decodeUpright();
      QByteArray out;
      QBuffer buffer(&out);
      buffer.open(QIODevice::WriteOnly);
      if (!picture.save(&buffer, "PNG")) return QVariant();
      return out;
    } catch (const std::exception&) {
      return QVariant();
    }
  }

  std::shared_ptr<const PictureClipboard::Copy> copy_;
};

// Null when the application is not a QGuiApplication. Copy, paste and release then work on the
// kept copy alone.
QClipboard* desktopClipboard() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
             ? QGuiApplication::clipboard()
             : nullptr;
}

}  // namespace

PictureClipboard::PictureClipboard() = default;

PictureClipboard::~PictureClipboard() { release(); }

void PictureClipboard::copy(const std::vector<Source>& pictures, size_t current, bool secret) {
  // An empty selection leaves the previous copy in place.
  if (pictures.empty()) return;
  auto next = std::make_shared<Copy>();
  std::vector<TImageRecord> records;
  std::vector<std::span<const uint8_t>> bytes;
  for (const Source& source : pictures) {
    records.push_back(*source.record);
    bytes.push_back(source.bytes);
  }
  next->pictures.gather(std::move(records), bytes);
  // The index is clamped to the last picture; for example, current 5 with 3 pictures gives 2.
  next->current = std::min(current, pictures.size() - 1);
  next->secret = secret;
  if (copy_) copy_->wipe();  // the old copy is gone, also where the clipboard still holds it
  copy_ = std::move(next);
  // The entry shares copy_, so a later wipe reaches it; QClipboard takes ownership of the
  // QMimeData.
  if (QClipboard* clipboard = desktopClipboard()) clipboard->setMimeData(new PictureMime(copy_));
}

PictureClipboard::Pictures PictureClipboard::paste() const {
  // Another copy of the program's pictures, when it put them there.
  if (QClipboard* clipboard = desktopClipboard()) {
    const QMimeData* data = clipboard->mimeData();
    // This process's own entry is skipped, so its copy is read directly rather than encoded and
    // decoded again.
    if (data != nullptr && dynamic_cast<const PictureMime*>(data) == nullptr &&
        data->hasFormat(QString::fromLatin1(kPrivateType))) {
      QByteArray bytes = data->data(QString::fromLatin1(kPrivateType));
      Pictures pictures =
          decode({reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())});
      // The transferred bytes are zeroed once they are decoded.
      bytes.fill('\0');
      // Undecodable bytes, or a package with no picture, fall through to this program's own copy.
      if (!pictures.empty()) return pictures;
    }
  }
  if (!copy_ || copy_->empty()) return {};
  return copy_->pictures.copy();
}

bool PictureClipboard::holdsSecret() const { return copy_ && copy_->secret && !copy_->empty(); }

void PictureClipboard::release() {
  if (copy_) copy_->wipe();
  copy_.reset();
  QClipboard* clipboard = desktopClipboard();
  if (clipboard == nullptr) return;
  // The entry is cleared only while it is still this program's; another program's entry is left
  // alone.
  if (clipboard->ownsClipboard() || dynamic_cast<const PictureMime*>(clipboard->mimeData()) != nullptr) {
    clipboard->clear();
  }
}

QByteArray PictureClipboard::encode(const std::vector<Source>& pictures) {
  // The pictures may be a protected package's: every block made on the way
  // is wiped once the entry's bytes are made.
  PackageStore copied;
  copied.setSensitive(true);
  copied.newPackage(QStringLiteral("schowek"));
  for (const Source& picture : pictures) copied.appendPicture(*picture.record, picture.bytes);
  MemoryStream inner = copied.WritePackage();
  const std::span<const uint8_t> written = inner.bytes();
  QByteArray entry(reinterpret_cast<const char*>(written.data()), static_cast<qsizetype>(written.size()));
  // The written package is wiped once its bytes are copied into entry.
  inner.wipe();
  return entry;
}

PictureClipboard::Pictures PictureClipboard::decode(std::span<const uint8_t> data) {
  Pictures pictures;
  try {
    PackageStore copied;
    copied.setSensitive(true);
    copied.ChargerUnPaquet(MemoryStream(data), QStringLiteral("schowek"));
    std::vector<TImageRecord> records;
    // held keeps each picture's bytes alive until gather joins them into one block. reserve stops
    // held from reallocating, so the spans pushed into bytes stay valid.
    std::vector<StoredBytes> held;
    std::vector<std::span<const uint8_t>> bytes;
    held.reserve(static_cast<size_t>(copied.count()));
    // Pictures in the store are numbered from 1 to count().
    for (int32_t n = 1; n <= copied.count(); ++n) {
      records.push_back(*copied.picture(n));
      held.push_back(copied.pictureBytes(n));
      bytes.push_back(held.back().span());
    }
    pictures.gather(std::move(records), bytes);
    return pictures;
  } catch (const std::bad_alloc&) {
    // Out of memory is passed on rather than reported as bytes that are not a package.
    throw;
  } catch (const std::exception&) {
    return {};  // not a package of pictures
  }
}

}  // namespace kadrix
