// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/widgets/BevelPanel.h"

// Qt
#include <QChildEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

// Local
#include <algorithm>

#include "display/widgets/Look.h"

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

void BevelPanel::setColor(const QColor& color) { setPalette(look::fixedSurface(palette(), color)); }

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
    const QRect area = captionRect();
    p.drawText(area, Qt::AlignCenter,
               QFontMetrics(font()).elidedText(caption_, Qt::ElideRight, area.width()));
  }
}

QRect BevelPanel::captionRect() const {
  // Centred in the whole panel unless a child standing at the left (a name
  // cell's number) is in the way: then centred in the room right of it.
  const QFontMetrics metrics(font());
  const int width = metrics.horizontalAdvance(caption_);
  const QRect whole = rect();
  const int centredLeft = whole.left() + (whole.width() - width) / 2;
  int left = whole.left();
  int below = whole.top();
  for (const QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->isHidden() || child->x() >= whole.center().x()) continue;
    left = std::max(left, child->geometry().right() + 1 + kCaptionGap);
    below = std::max(below, child->geometry().bottom() + 1);
  }
  if (left <= centredLeft) return whole;
  const int right = whole.right() - borderWidth();
  const QRect beside(left, whole.top(), std::max(0, right - left + 1), whole.height());
  // Large text: a name too long for the room beside its number takes the
  // line below it.
  const QRect under(whole.left(), below, whole.width(), whole.bottom() - borderWidth() - below + 1);
  return width > beside.width() && under.height() >= metrics.height() ? under : beside;
}

bool BevelPanel::event(QEvent* event) {
  // The caption makes room for the children: watch them move and resize.
  if (event->type() == QEvent::ChildAdded) {
    if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) {
      child->installEventFilter(this);
    }
  }
  return QWidget::event(event);
}

bool BevelPanel::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
      if (!caption_.isEmpty()) update();
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace kadrix
