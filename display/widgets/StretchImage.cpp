#include "display/widgets/StretchImage.h"

// Qt
#include <QPainter>

namespace kadrix {

StretchImage::StretchImage(QWidget* parent) : QWidget(parent) {}

void StretchImage::setPicture(const JpegImage& jpeg, QImage pixels) {
  jpeg_ = jpeg;
  // Shared, not copied: a bitmap is copied only when one holder writes to it,
  // so decoding into the caller's bitmap again leaves these pixels alone, and
  // a large picture is not held twice.
  pixels_ = std::move(pixels);
  update();
}

void StretchImage::paintEvent(QPaintEvent*) {
  if (pixels_.isNull()) return;
  QPainter p(this);
  p.drawImage(rect(), pixels_);
}

}  // namespace kadrix
