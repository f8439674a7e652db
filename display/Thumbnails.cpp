// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/Thumbnails.h"

// Qt
#include <QFont>
#include <QPainter>
#include <QPen>

// Standard
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

// Local
#include "display/ResampleBoxes.h"
#include "platform/BgrRows.h"
#include "platform/Exceptions.h"
#include "platform/ExifOrientation.h"
#include "platform/Messages.h"
#include "store/PackageStore.h"

namespace kadrix {

namespace {

uint8_t clampByte(int64_t v) { return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255)); }

template <typename ColumnSum>
void resampleRows(const QImage& source, QImage& target, const std::vector<int64_t>& x0,
                  const std::vector<int64_t>& x1, const std::vector<int64_t>& y0,
                  const std::vector<int64_t>& y1) {
  const size_t rowBytes = static_cast<size_t>(source.width()) * 3;
  std::vector<ColumnSum> columns(rowBytes);
  BgrRows rows(source);
  for (int r = 0; r < target.height(); ++r) {
    std::fill(columns.begin(), columns.end(), ColumnSum{0});
    for (int64_t y = y0[r]; y <= y1[r]; ++y) {
      const uint8_t* row = rows.row(static_cast<int>(y));
      if (row == nullptr) throw std::bad_alloc();
      ColumnSum* sum = columns.data();
      for (size_t i = 0; i < rowBytes; ++i) sum[i] = static_cast<ColumnSum>(sum[i] + row[i]);
    }
    const auto rows = static_cast<uint64_t>(y1[r] - y0[r] + 1);
    uint8_t* out = target.scanLine(r);
    for (int c = 0; c < target.width(); ++c, out += 3) {
      uint64_t b = 0, g = 0, red = 0;
      for (int64_t x = x0[c]; x <= x1[c]; ++x) {
        b += columns[3 * x];
        g += columns[3 * x + 1];
        red += columns[3 * x + 2];
      }
      const uint64_t count = rows * static_cast<uint64_t>(x1[c] - x0[c] + 1);
      out[0] = clampByte(static_cast<int64_t>(b / count));
      out[1] = clampByte(static_cast<int64_t>(g / count));
      out[2] = clampByte(static_cast<int64_t>(red / count));
    }
  }
}

}  // namespace

QImage makeBlankCell(double ratio) {
  if (ratio != 1.0) {
    const ThumbnailBox box{CellWidth, CellHeight, ratio};
    QImage cell(box.device(CellWidth), box.device(CellHeight), QImage::Format_BGR888);
    cell.setDevicePixelRatio(ratio);
    cell.fill(Qt::white);
    QPainter p(&cell);
    for (const QRect edge : {QRect(0, 0, CellWidth, 1), QRect(0, CellHeight - 1, CellWidth, 1),
                             QRect(0, 0, 1, CellHeight), QRect(CellWidth - 1, 0, 1, CellHeight)}) {
      p.fillRect(edge, Qt::black);
    }
    return cell;
  }
  QImage cell(CellWidth, CellHeight, QImage::Format_BGR888);
  cell.fill(Qt::white);
  for (int x = 0; x < CellWidth; ++x) {
    std::memset(cell.scanLine(0) + 3 * x, 0, 3);
    std::memset(cell.scanLine(CellHeight - 1) + 3 * x, 0, 3);
  }
  for (int y = 0; y < CellHeight; ++y) {
    std::memset(cell.scanLine(y), 0, 3);
    std::memset(cell.scanLine(y) + 3 * (CellWidth - 1), 0, 3);
  }
  return cell;
}

QImage makeDamagedCell(double ratio) {
  QImage cell = makeBlankCell(ratio).convertToFormat(QImage::Format_RGB32);
  // Dark red on white: a contrast of about 8 to 1.
  const QColor mark(0xA0, 0x00, 0x00);
  QPainter p(&cell);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(mark, 3));
  p.drawRect(QRectF(6.5, 6.5, CellWidth - 13, CellHeight - 13));
  // A cross over where the picture would be.
  const QRectF cross(CellWidth / 2 - 22, 20, 44, 44);
  p.setPen(QPen(mark, 6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(cross.topLeft(), cross.bottomRight());
  p.drawLine(cross.topRight(), cross.bottomLeft());
  QFont font(QStringLiteral("sans-serif"));
  font.setPixelSize(17);
  font.setBold(true);
  p.setFont(font);
  p.setPen(mark);
  p.drawText(QRect(8, 70, CellWidth - 16, 36), Qt::AlignCenter, QString::fromUtf8(Messages::kPictureDamaged));
  p.end();
  QImage damaged = cell.convertToFormat(QImage::Format_BGR888);
  damaged.setDevicePixelRatio(ratio);
  return damaged;
}

QSize uprightPictureSize(const PackageStore& store, const TImageRecord& record) {
  int orientation = kOrientationAsStored;
  try {
    orientation = exifOrientation(store.storedHead(record).span());
  } catch (const EReadError&) {
    // Outside the data block: no orientation.
  } catch (const EFileChanged&) {
    // Its file changed under the package: the size as recorded (a model's
    // role is read where no error may go).
  }
  return uprightSize(record.Width, record.Height, orientation);
}

int32_t ThumbnailBox::device(int32_t n) const {
  return static_cast<int32_t>(std::lround(static_cast<double>(n) * ratio));
}

bool ThumbnailBox::operator<(const ThumbnailBox& other) const {
  if (width != other.width) return width < other.width;
  if (height != other.height) return height < other.height;
  if (ratio != other.ratio) return ratio < other.ratio;
  return kind < other.kind;
}

ThumbnailFit fitInCell(int64_t width, int64_t height) { return fitInBox(width, height, ThumbnailBox{}); }

ThumbnailFit fitInBox(int64_t width, int64_t height, const ThumbnailBox& box) {
  // Products in 64 bits: the same results as 32-bit arithmetic wherever that
  // does not overflow, and no overflow for tall pictures.
  const int64_t boxWidth = box.width;
  const int64_t boxHeight = box.height;
  int64_t w = width;
  int64_t h = height;
  if (w > boxWidth) {
    h = h * boxWidth / w;
    w = boxWidth;
  }
  if (h > boxHeight) {
    w = w * boxHeight / h;
    h = boxHeight;
  }
  ThumbnailFit fit;
  fit.ThumbWidth = static_cast<int32_t>(w);
  fit.ThumbHeight = static_cast<int32_t>(h);
  fit.ThumbOffsetX = w < boxWidth ? static_cast<int32_t>((boxWidth - w) / 2) : 0;
  fit.ThumbOffsetY = h < boxHeight ? static_cast<int32_t>((boxHeight - h) / 2) : 0;
  // In device pixels: shrunk to the place's size there, never enlarged. At
  // ratio 1 that is the place itself, shrunk exactly when the rule shrank.
  const int32_t deviceWidth = std::max<int32_t>(box.device(fit.ThumbWidth), 1);
  const int32_t deviceHeight = std::max<int32_t>(box.device(fit.ThumbHeight), 1);
  fit.resampled = width > deviceWidth || height > deviceHeight;
  fit.BitmapWidth = fit.resampled ? deviceWidth : static_cast<int32_t>(width);
  fit.BitmapHeight = fit.resampled ? deviceHeight : static_cast<int32_t>(height);
  return fit;
}

ThumbnailFit FormatujMiniaturki(const QImage& SourceBitmap, QImage& ThumbBitmap) {
  return FormatujMiniaturki(SourceBitmap, ThumbBitmap, ThumbnailBox{});
}

ThumbnailFit FormatujMiniaturki(const QImage& SourceBitmap, QImage& ThumbBitmap, const ThumbnailBox& box) {
  const ThumbnailFit fit = fitInBox(SourceBitmap.width(), SourceBitmap.height(), box);
  if (fit.resampled) {
    ResampleBitmap(SourceBitmap, ThumbBitmap, fit.BitmapWidth, fit.BitmapHeight, true);
  } else {
    // Already fits: copied pixel for pixel, into a 24-bit thumbnail like the
    // resampled ones.
    ThumbBitmap = SourceBitmap.copy(0, 0, fit.BitmapWidth, fit.BitmapHeight);
    if (ThumbBitmap.format() != QImage::Format_BGR888) {
      ThumbBitmap = ThumbBitmap.convertToFormat(QImage::Format_BGR888);
    }
  }
  ThumbBitmap.setDevicePixelRatio(box.ratio);
  return fit;
}

void drawThumbnail(QPainter& painter, QPoint cell, const QImage& ThumbBitmap, const ThumbnailFit& fit) {
  const QPoint at = cell + QPoint(fit.ThumbOffsetX, fit.ThumbOffsetY);
  const QSizeF shown = ThumbBitmap.deviceIndependentSize();
  // A place of no width or height still shows the one pixel the bitmap has.
  const QSizeF place(std::max(fit.ThumbWidth, 1), std::max(fit.ThumbHeight, 1));
  if (std::abs(shown.width() - place.width()) < 0.01 && std::abs(shown.height() - place.height()) < 0.01) {
    painter.drawImage(at, ThumbBitmap);
    return;
  }
  const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.drawImage(QRectF(QPointF(at), place), ThumbBitmap);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

void ResampleBitmap(const QImage& Source, QImage& Target, int32_t NewWidth, int32_t NewHeight, bool Notify,
                    const std::function<void()>& changed) {
  // A source of another format is read as 24-bit a band of rows at a time, so
  // Source itself keeps its format and is never copied whole. (This handle
  // shares its pixels: Source may be Target.)
  const QImage source = Source;
  const int32_t targetWidth = std::max<int32_t>(NewWidth, 1);
  const int32_t targetHeight = std::max<int32_t>(NewHeight, 1);
  Target = QImage(targetWidth, targetHeight, QImage::Format_BGR888);
  if (Target.isNull()) throw std::bad_alloc();

  const int64_t srcWidth = source.width();
  const int64_t srcHeight = source.height();
  if (srcWidth == 0 || srcHeight == 0) {
    Target.fill(Qt::white);
  } else {
    const double sx = static_cast<double>(srcWidth) / targetWidth;
    const double sy = static_cast<double>(srcHeight) / targetHeight;
    std::vector<int64_t> x0, x1, y0, y1;
    boxes::boxEnds(targetWidth, sx, srcWidth - 1, x0, x1);
    boxes::boxEnds(targetHeight, sy, srcHeight - 1, y0, y1);

    // Per target row: first the source rows of its box are added column by
    // column (one straight, vectorisable pass over each row), then each
    // target pixel adds the column sums of its box. The per-column sums stay
    // in 16 or 32 bits while a box is short enough that they cannot overflow;
    // the pixel sums are 64-bit.
    int64_t tallest = 0;
    for (int32_t r = 0; r < targetHeight; ++r) tallest = std::max(tallest, y1[r] - y0[r] + 1);
    if (tallest <= int64_t{UINT16_MAX} / 255) {
      resampleRows<uint16_t>(source, Target, x0, x1, y0, y1);
    } else if (tallest <= int64_t{UINT32_MAX} / 255) {
      resampleRows<uint32_t>(source, Target, x0, x1, y0, y1);
    } else {
      resampleRows<uint64_t>(source, Target, x0, x1, y0, y1);
    }
  }
  if (Notify && changed) changed();
}

}  // namespace kadrix
