#include "display/widgets/BevelPanel.h"

// Qt
#include <QPainter>
#include <QPalette>

namespace kadrix {

namespace {

// One bevel ring: light on top and left and dark on bottom and right when
// raised, the other way round when lowered.
void drawBevel(QPainter& p, QRect r, BevelPanel::Bevel bevel, const QPalette& palette) {
  if (bevel == BevelPanel::Bevel::None) return;
  const QColor light = palette.color(QPalette::Light);
  const QColor dark = palette.color(QPalette::Dark);
  const QColor topLeft = bevel == BevelPanel::Bevel::Raised ? light : dark;
  const QColor bottomRight = bevel == BevelPanel::Bevel::Raised ? dark : light;
  p.setPen(topLeft);
  p.drawLine(r.left(), r.top(), r.right() - 1, r.top());
  p.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
  p.setPen(bottomRight);
  p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  p.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

}  // namespace

BevelPanel::BevelPanel(Bevel outer, Bevel inner, QWidget* parent)
    : QWidget(parent), outer_(outer), inner_(inner) {
  setAutoFillBackground(true);
}

void BevelPanel::setCaption(const QString& caption) {
  if (caption_ == caption) return;
  caption_ = caption;
  update();
}

void BevelPanel::setColor(const QColor& color) {
  QPalette pal = palette();
  pal.setColor(QPalette::Window, color);
  setPalette(pal);
}

int BevelPanel::borderWidth() const {
  return (outer_ == Bevel::None ? 0 : 1) + (inner_ == Bevel::None ? 0 : 1);
}

void BevelPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QRect r = rect();
  drawBevel(p, r, outer_, palette());
  if (outer_ != Bevel::None) r.adjust(1, 1, -1, -1);
  drawBevel(p, r, inner_, palette());
  if (!caption_.isEmpty()) {
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, caption_);
  }
}

}  // namespace kadrix
