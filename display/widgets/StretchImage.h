// StretchImage: an image control that stretches the picture it holds to its
// own size, without keeping the proportions.
//
// It owns a copy of the JPEG picture it shows: the compressed bytes and the
// decoded pixels, so later decoding elsewhere does not change it.
#pragma once

// Qt
#include <QImage>
#include <QWidget>

// Local
#include "platform/JpegImage.h"

namespace kadrix {

class StretchImage : public QWidget {
 public:
  explicit StretchImage(QWidget* parent);

  // Takes a copy of jpeg and its decoded pixels (shared until either side
  // writes to them).
  void setPicture(const JpegImage& jpeg, QImage pixels);
  const JpegImage& picture() const { return jpeg_; }
  const QImage& pixels() const { return pixels_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  JpegImage jpeg_;
  QImage pixels_;
};

}  // namespace kadrix
