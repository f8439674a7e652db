// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MenuKeys.h"

// Qt
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

namespace kadrix {

MenuKeys::MenuKeys(QWidget* mainWindow, QMenuBar* mainMenu, QMenu* popupMenu, Where where, QObject* parent)
    : QObject(parent),
      mainWindow_(mainWindow),
      mainMenu_(mainMenu),
      popupMenu_(popupMenu),
      where_(std::move(where)) {}

void MenuKeys::openPopup() {
  popupMenu_->popup(where_());
  // Opened from the keyboard, the first item is highlighted at once (and a
  // screen reader says it), so the arrows and Enter go on from there.
  for (QAction* action : popupMenu_->actions()) {
    if (action->isVisible() && action->isEnabled() && !action->isSeparator()) {
      popupMenu_->setActiveAction(action);
      break;
    }
  }
}

bool MenuKeys::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::ContextMenu) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || widget->window() != mainWindow_ || !mainMenu_ || !popupMenu_) return false;
  // Keys pressed in an open menu are the menu's.
  if (QApplication::activePopupWidget() != nullptr) return false;
  if (type == QEvent::ContextMenu) {
    if (static_cast<QContextMenuEvent*>(event)->reason() != QContextMenuEvent::Keyboard) return false;
    openPopup();
    return true;
  }
  const auto* key = static_cast<QKeyEvent*>(event);
  const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
  if ((key->key() == Qt::Key_Menu && mods == Qt::NoModifier) ||
      (key->key() == Qt::Key_F10 && mods == Qt::ShiftModifier)) {
    event->accept();
    openPopup();
    return true;
  }
  if (key->key() == Qt::Key_F10 && mods == Qt::NoModifier) {
    event->accept();
    for (QAction* action : mainMenu_->actions()) {
      if (action->isVisible() && action->isEnabled() && !action->isSeparator()) {
        mainMenu_->setActiveAction(action);
        break;
      }
    }
    return true;
  }
  return false;
}

}  // namespace kadrix
