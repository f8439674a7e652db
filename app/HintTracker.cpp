// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/HintTracker.h"

// Qt
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QWidget>

// Local
#include "app/Hint.h"

namespace kadrix {

HintTracker::HintTracker(QObject* parent) : QObject(parent) {}

// A null action, hovered when the highlight leaves the menu's items, clears the hint.
void HintTracker::menuItemHovered(const QAction* action) { setHint(action ? Hint::of(action) : QString()); }

void HintTracker::menuClosed() {
  const QWidget* under = QApplication::widgetAt(QCursor::pos());
  // As a menu closes, the cursor may still be over that menu's window; such a widget is ignored,
  // so the closed item's hint does not stay on the line.
  if (under != nullptr && qobject_cast<QMenu*>(under->window()) != nullptr) under = nullptr;
  setHint(under != nullptr ? Hint::nearest(under) : QString());
}

bool HintTracker::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // The filter always returns false: it only watches, and each event still reaches its widget.
  if (type != QEvent::Enter && type != QEvent::Leave) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  // Menus speak for their items through menuItemHovered.
  if (widget == nullptr || qobject_cast<QMenu*>(widget->window()) != nullptr) return false;
  if (type == QEvent::Enter) {
    setHint(Hint::nearest(widget));
  } else {
    // Leaving a window clears the hint; leaving a child widget returns to the hint of the parent
    // the mouse is now over.
    setHint(widget->isWindow() ? QString() : Hint::nearest(widget->parentWidget()));
  }
  return false;
}

void HintTracker::setHint(const QString& hint) {
  hint_ = hint;
  if (handler_) handler_(hint_);
}

}  // namespace kadrix
