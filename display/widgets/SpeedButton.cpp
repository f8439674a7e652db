// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/widgets/SpeedButton.h"

// Qt
#include <QPainter>
#include <QStyleOption>

namespace kadrix {

SpeedButton::SpeedButton(int tag, const QImage& glyph, QWidget* parent)
    : QAbstractButton(parent), tag_(tag), glyph_(glyph) {
  // A click leaves the keyboard focus on whatever widget had it.
  setFocusPolicy(Qt::NoFocus);
}

void SpeedButton::paintEvent(QPaintEvent*) {
  // The glyph is remade at paint time whenever its ratio differs from the widget's, e.g. after
  // moving from a screen with ratio 1 to one with ratio 2; with no maker the glyph given at
  // construction is always used.
  if (glyphMaker_ && glyph_.devicePixelRatio() != devicePixelRatioF())
    glyph_ = glyphMaker_(devicePixelRatioF());
  QPainter p(this);
  const bool down = isDown();
  if (down || hovered_) {
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    // Shrunk by one so the right and bottom lines fall on the last pixel column and row.
    const QRect r = rect().adjusted(0, 0, -1, -1);
    // Held down: dark top and left with light bottom and right, a lowered edge; hovered only: the
    // reverse, a raised one.
    p.setPen(down ? dark : light);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(down ? light : dark);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
  }
  // While held, the glyph moves one pixel right and down, as if pressed in.
  const int shift = down ? 1 : 0;
  // The logical size centres a high-ratio glyph: a 32x32 image at ratio 2 counts as 16x16.
  const QSize size = glyph_.deviceIndependentSize().toSize();
  const QPoint at((width() - size.width()) / 2 + shift, (height() - size.height()) / 2 + shift);
  p.drawImage(at, glyph_);
}

void SpeedButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  // Repaints to show or drop the raised edge.
  update();
  QAbstractButton::enterEvent(event);
}

void SpeedButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

}  // namespace kadrix
