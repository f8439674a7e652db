#include "display/widgets/StretchImage.h"

// Qt
#include <QPainter>

namespace kadrix {

StretchImage::StretchImage(QWidget* parent) : QWidget(parent) {}

void StretchImage::setPicture(const JpegImage& jpeg, const QImage& pixels) {
  jpeg_ = jpeg;
  // A deep copy: the caller's bitmap is decoded into again for every cell.
  pixels_ = pixels.copy();
  update();
}

void StretchImage::paintEvent(QPaintEvent*) {
  if (pixels_.isNull()) return;
  QPainter p(this);
  p.drawImage(rect(), pixels_);
}

}  // namespace kadrix
