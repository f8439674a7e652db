// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/widgets/SelectionFrame.h"

// Qt
#include <QMouseEvent>
#include <QPainter>

namespace kadrix {

SelectionFrame::SelectionFrame(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAutoFillBackground(false);
  setContextMenuPolicy(Qt::PreventContextMenu);
}

void SelectionFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
  const int w = width();
  const int h = height();
  // Brush: white AND below leaves the picture as it is.
  p.fillRect(kPenWidth, kPenWidth, w - 2 * kPenWidth, h - 2 * kPenWidth, Qt::white);
  // Pen: black AND below is black.
  p.fillRect(0, 0, w, kPenWidth, Qt::black);
  p.fillRect(0, h - kPenWidth, w, kPenWidth, Qt::black);
  p.fillRect(0, kPenWidth, kPenWidth, h - 2 * kPenWidth, Qt::black);
  p.fillRect(w - kPenWidth, kPenWidth, kPenWidth, h - 2 * kPenWidth, Qt::black);
}

void SelectionFrame::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (onMouseUp_) onMouseUp_(event->button(), event->modifiers(), pos.x(), pos.y());
}

}  // namespace kadrix
