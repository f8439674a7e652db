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
#include <exception>
#include <utility>

// Local
#include "platform/JpegImage.h"
#include "platform/MemoryStream.h"
#include "store/PackageStore.h"

namespace kadrix {

struct PictureClipboard::Copy {
  TImageRecord record;
  SecretBytes bytes;
  bool secret = false;
};

namespace {

std::span<const uint8_t> spanOf(const SecretBytes& bytes) {
  return {reinterpret_cast<const uint8_t*>(bytes.view().data()), bytes.size()};
}

// The clipboard's entry for a copy: every type made from the copy only when
// it is asked for.
class PictureMime : public QMimeData {
 public:
  explicit PictureMime(std::shared_ptr<const PictureClipboard::Copy> copy) : copy_(std::move(copy)) {}

  QStringList formats() const override {
    QStringList types{QString::fromLatin1(PictureClipboard::kPrivateType), QStringLiteral("image/jpeg"),
                      QStringLiteral("image/png")};
    if (copy_->secret) types << QString::fromLatin1(PictureClipboard::kSecretHintType);
    return types;
  }
  bool hasFormat(const QString& type) const override { return formats().contains(type); }

 protected:
  QVariant retrieveData(const QString& type, QMetaType) const override {
    const std::span<const uint8_t> bytes = spanOf(copy_->bytes);
    if (type == QLatin1String(PictureClipboard::kPrivateType)) {
      return PictureClipboard::encode(copy_->record, bytes);
    }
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

QClipboard* desktopClipboard() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
             ? QGuiApplication::clipboard()
             : nullptr;
}

}  // namespace

PictureClipboard::PictureClipboard() = default;

PictureClipboard::~PictureClipboard() { release(); }

void PictureClipboard::copy(const TImageRecord& record, std::span<const uint8_t> bytes, bool secret) {
  auto next = std::make_shared<Copy>();
  next->record = record;
  next->record.Offset = 0;
  next->bytes = SecretBytes(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  next->secret = secret;
  if (copy_) copy_->bytes.reset();  // the old copy is gone, also where the clipboard still holds it
  copy_ = std::move(next);
  if (QClipboard* clipboard = desktopClipboard()) clipboard->setMimeData(new PictureMime(copy_));
}

std::optional<PictureClipboard::Picture> PictureClipboard::paste() const {
  // Another copy of the program's picture, when it put one there.
  if (QClipboard* clipboard = desktopClipboard()) {
    const QMimeData* data = clipboard->mimeData();
    if (data != nullptr && dynamic_cast<const PictureMime*>(data) == nullptr &&
        data->hasFormat(QString::fromLatin1(kPrivateType))) {
      QByteArray bytes = data->data(QString::fromLatin1(kPrivateType));
      std::optional<Picture> picture =
          decode({reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())});
      bytes.fill('\0');
      if (picture) return picture;
    }
  }
  if (!copy_ || copy_->bytes.empty()) return std::nullopt;
  return Picture{copy_->record, copy_->bytes.copy()};
}

bool PictureClipboard::holdsSecret() const { return copy_ && copy_->secret && !copy_->bytes.empty(); }

void PictureClipboard::release() {
  if (copy_) copy_->bytes.reset();
  copy_.reset();
  QClipboard* clipboard = desktopClipboard();
  if (clipboard == nullptr) return;
  if (clipboard->ownsClipboard() || dynamic_cast<const PictureMime*>(clipboard->mimeData()) != nullptr) {
    clipboard->clear();
  }
}

QByteArray PictureClipboard::encode(const TImageRecord& record, std::span<const uint8_t> bytes) {
  PackageStore one;
  one.newPackage(QStringLiteral("schowek"));
  one.appendPicture(record, bytes);
  const MemoryStream inner = one.WritePackage();
  const std::span<const uint8_t> written = inner.bytes();
  return QByteArray(reinterpret_cast<const char*>(written.data()), static_cast<qsizetype>(written.size()));
}

std::optional<PictureClipboard::Picture> PictureClipboard::decode(std::span<const uint8_t> data) {
  try {
    PackageStore one;
    one.ChargerUnPaquet(MemoryStream(data), QStringLiteral("schowek"));
    if (one.count() != 1) return std::nullopt;
    const std::span<const uint8_t> bytes = one.pictureBytes(1);
    Picture picture{*one.picture(1),
                    SecretBytes(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()))};
    picture.record.Offset = 0;
    return picture;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    return std::nullopt;  // not a package of one picture
  }
}

}  // namespace kadrix
