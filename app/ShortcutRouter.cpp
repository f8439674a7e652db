// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ShortcutRouter.h"

// Qt
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

namespace kadrix {

namespace {

// The search is depth-first through submenus, and the first enabled match in menu order wins;
// separators and disabled items are skipped, and an empty key matches nothing.
QAction* findIn(const QList<QAction*>& actions, const QKeySequence& key) {
  for (QAction* action : actions) {
    if (action->isSeparator()) continue;
    if (QMenu* sub = action->menu()) {
      if (QAction* found = findIn(sub->actions(), key)) return found;
      continue;
    }
    // An item may have a second key beside the one its menu shows.
    if (action->isEnabled() && !key.isEmpty() && action->shortcuts().contains(key)) return action;
  }
  return nullptr;
}

bool isModifierOnly(int key) {
  // A bare modifier or an unknown key makes no shortcut, so its event passes on.
  return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
         key == Qt::Key_unknown || key == 0;
}

}  // namespace

ShortcutRouter::ShortcutRouter(QWidget* mainWindow, QMenuBar* mainMenu, QMenu* popupMenu, QObject* parent)
    : QObject(parent), mainWindow_(mainWindow), mainMenu_(mainMenu), popupMenu_(popupMenu) {
  addWindow(mainWindow);
}

void ShortcutRouter::addWindow(QWidget* window) { windows_.append(window); }

bool ShortcutRouter::mainWindowBlocked() const {
  // A missing or disabled main window counts as blocked, as does any other window being modal.
  if (!mainWindow_ || !mainWindow_->isEnabled()) return true;
  QWidget* modal = QApplication::activeModalWidget();
  return modal != nullptr && modal != mainWindow_;
}

QAction* ShortcutRouter::route(const QWidget* target, const QKeySequence& key) const {
  if (target == nullptr) return nullptr;
  const QWidget* window = target->window();
  // The popup menu comes first for every registered window; then the main menu for the main window
  // itself; then the main menu for any other window, but only while no modal window blocks the
  // main one. E.g. a key pressed in the preview reaches the main menu only when no dialog is open.
  if (popupMenu_ && windows_.contains(const_cast<QWidget*>(window))) {
    if (QAction* a = findIn(popupMenu_->actions(), key)) return a;
  }
  if (mainMenu_ && window == mainWindow_) {
    if (QAction* a = findIn(mainMenu_->actions(), key)) return a;
  }
  if (mainMenu_ && !mainWindowBlocked()) {
    if (QAction* a = findIn(mainMenu_->actions(), key)) return a;
  }
  return nullptr;
}

bool ShortcutRouter::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  // Keys pressed inside a menu are left to the menu.
  if (widget == nullptr || qobject_cast<QMenu*>(widget->window()) != nullptr) return false;
  // A field editing in place (a picture's name) keeps every key while open.
  if (widget->property(kOwnKeysProperty).toBool()) return false;
  auto* keyEvent = static_cast<QKeyEvent*>(event);
  if (isModifierOnly(keyEvent->key())) return false;
  // The keypad modifier is dropped, so keypad Enter or digits match the same shortcut as the main
  // keys.
  const Qt::KeyboardModifiers mods = keyEvent->modifiers() & ~Qt::KeypadModifier;
  const QKeySequence key(QKeyCombination(mods, static_cast<Qt::Key>(keyEvent->key())));
  QAction* action = route(widget, key);
  if (action == nullptr) return false;
  // Accepting ShortcutOverride keeps Qt's own shortcut handling from also firing the key;
  // returning true stops the event here.
  event->accept();
  // The override only claims the key; the key press that follows runs it.
  if (type == QEvent::KeyPress) action->trigger();
  return true;
}

}  // namespace kadrix
