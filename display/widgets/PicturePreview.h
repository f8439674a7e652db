// SPDX-License-Identifier: GPL-3.0-or-later
// PicturePreview: the pane beside the picture dialogs' file list that shows
// the highlighted file as the strip would, with its size in pixels.
//
// showFile(path) reads a JPEG (turned upright by its EXIF orientation) or a
// BMP file and fits it into one strip cell exactly as the strip does
// (FormatujMiniaturki over the blank cell); below it the upright size,
// "W × H pikseli". A folder, a missing file or one that cannot be decoded
// shows the blank cell and no size. Nothing is kept of the file but the cell.
#pragma once

// Qt
#include <QImage>
#include <QString>
#include <QWidget>

class QLabel;

namespace kadrix {

class PicturePreview : public QWidget {
  Q_OBJECT

 public:
  explicit PicturePreview(QWidget* parent);

  void showFile(const QString& path);

  // What is shown now: the cell and the size text.
  const QImage& cell() const { return cell_; }
  QString sizeText() const;

  // The upright picture of a JPEG or BMP file, or a null image.
  static QImage readUpright(const QString& path);

 private:
  QImage cell_;
  QLabel* picture_;
  QLabel* size_;
};

}  // namespace kadrix
