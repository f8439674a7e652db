// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/widgets/ViewHooks.h"

// Qt
#include <QKeyEvent>

namespace kadrix {

// With no guard set the action runs directly, so handlers still fire without the owner's error
// reporting.
void ViewHooks::guarded(const std::function<void()>& action) const {
  if (guard_) {
    guard_(action);
  } else {
    action();
  }
}

bool ViewHooks::ownerKey(QKeyEvent* event) const {
  // Only the keypad flag is masked out, so keypad Enter counts, while Shift+Delete or Ctrl+Enter
  // stays with the view.
  if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Accepted and reported as handled even when no handler is set.
      event->accept();
      if (onPreview_) onPreview_();
      return true;
    case Qt::Key_Delete:
      event->accept();
      if (onDelete_) onDelete_();
      return true;
    default:
      return false;
  }
}

}  // namespace kadrix
