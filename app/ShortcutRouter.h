// SPDX-License-Identifier: GPL-3.0-or-later
// ShortcutRouter: finds the menu item a shortcut key belongs to, in any
// window of the program, and triggers it.
//
// The key is looked up first in the popup menu when the key's window is one
// of the program's windows (the popup menu is the context menu of all of
// them), then in the main menu when that window is the main window, and at
// last in the main menu as long as the main window is not blocked by a modal
// window. So the popup menu's keys (Ctrl+P, F1, Ctrl+X) act everywhere, the
// other main-menu keys in the main window and the preview window.
//
// The router takes a routed key before the focused control sees it, so an
// edit field's own Ctrl+X or Ctrl+Z never shadows a menu item. Keys pressed
// while a menu is open are left to the menu, and keys of a widget marked with
// kOwnKeysProperty (the in-place name field) to that widget.
#pragma once

// Qt
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace kadrix {

class ShortcutRouter : public QObject {
 public:
  // A widget with this dynamic property set true keeps every key.
  static constexpr const char* kOwnKeysProperty = "kadrixOwnKeys";

  ShortcutRouter(QWidget* mainWindow, QMenuBar* mainMenu, QMenu* popupMenu, QObject* parent = nullptr);

  // Marks window as one of the program's windows (its context menu is the popup).
  void addWindow(QWidget* window);
  // The enabled item the key reaches from target, or nullptr.
  QAction* route(const QWidget* target, const QKeySequence& key) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool mainWindowBlocked() const;

  QPointer<QWidget> mainWindow_;
  QPointer<QMenuBar> mainMenu_;
  QPointer<QMenu> popupMenu_;
  QList<QPointer<QWidget>> windows_;
};

}  // namespace kadrix
