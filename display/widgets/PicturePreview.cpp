// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/widgets/PicturePreview.h"

// Qt
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

// Standard
#include <exception>
#include <span>

// Local
#include "display/Thumbnails.h"
#include "platform/Exceptions.h"
#include "platform/JpegImage.h"

namespace kadrix {

namespace {

// Larger files are not previewed: no picture the program takes is that big.
constexpr qint64 kMaxFileBytes = qint64{1} << 30;

}  // namespace

PicturePreview::PicturePreview(QWidget* parent) : QWidget(parent) {
  picture_ = new QLabel(this);
  picture_->setFixedSize(CellWidth, CellHeight);
  size_ = new QLabel(this);
  size_->setAlignment(Qt::AlignHCenter);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The picture label is fixed at one cell, so the stretches above and below centre the picture
  // and its size text vertically.
  layout->addStretch();
  layout->addWidget(picture_);
  layout->addWidget(size_);
  layout->addStretch();
  // The widget starts the same way as for an unreadable file: a blank cell and no size text.
  showFile(QString());
}

QImage PicturePreview::readUpright(const QString& path) {
  const QFileInfo info(path);
  // The size is checked before readAll, so a file over 1 GiB is never read into memory.
  if (!info.isFile() || info.size() > kMaxFileBytes) return QImage();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QImage();
  const QByteArray bytes = file.readAll();
  // Files starting with these two bytes go to the JPEG decoder. Anything else is tried as BMP, and
  // image stays null when that fails.
  if (bytes.startsWith("\xFF\xD8")) {
    try {
      JpegImage jpeg;
      // The span only views the QByteArray's bytes, which live until the function returns.
      jpeg.loadFromBytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                                  static_cast<size_t>(bytes.size())));
      return jpeg.decodeUpright();
    } catch (const Exception&) {
      return QImage();
    }
  }
  QImage image;
  image.loadFromData(bytes, "BMP");
  return image;
}

void PicturePreview::showFile(const QString& path) {
  // Called from the dialog's signal: nothing may escape into Qt's loop.
  cell_ = makeBlankCell();
  size_->clear();
  try {
    const QImage picture = path.isEmpty() ? QImage() : readUpright(path);
    if (!picture.isNull()) {
      QImage thumbnail;
      const ThumbnailFit fit = FormatujMiniaturki(picture, thumbnail);
      QPainter p(&cell_);
      // The thumbnail is drawn onto the blank cell at the offsets the fit returns, so it sits
      // where the strip would place it.
      p.drawImage(fit.ThumbOffsetX, fit.ThumbOffsetY, thumbnail);
      // This is the decoded upright size, which can differ from a rotated JPEG's stored width and
      // height.
      size_->setText(QString::fromUtf8("%1 × %2 pikseli").arg(picture.width()).arg(picture.height()));
    }
  } catch (const std::exception&) {
    // A partly drawn thumbnail may already be in the cell, so the cell is blanked again.
    cell_ = makeBlankCell();
    size_->clear();
  }
  picture_->setPixmap(QPixmap::fromImage(cell_));
}

QString PicturePreview::sizeText() const { return size_->text(); }

}  // namespace kadrix
