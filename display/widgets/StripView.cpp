// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/widgets/StripView.h"

// Qt
#include <QMouseEvent>
#include <QPainter>

namespace kadrix {

StripView::StripView(const QImage& stripBitmap, QWidget* parent)
    : QWidget(parent), stripBitmap_(stripBitmap) {
  // The right button selects first and only then opens the popup menu, so
  // the owner opens it after the release; no context menu on the press.
  setContextMenuPolicy(Qt::PreventContextMenu);
}

void StripView::paintEvent(QPaintEvent*) {
  if (stripBitmap_.isNull()) return;
  QPainter p(this);
  p.drawImage(0, 0, stripBitmap_);
}

void StripView::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (onMouseUp_) onMouseUp_(event->button(), event->modifiers(), pos.x(), pos.y());
}

}  // namespace kadrix
