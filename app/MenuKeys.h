// SPDX-License-Identifier: GPL-3.0-or-later
// MenuKeys: the keys that open the menus, in the main window.
//
// F10 opens the menu bar's first menu, from which the arrows reach the
// others (as on the common desktops). The Menu key and Shift+F10 open the
// popup menu at the selected picture, not at the mouse, with its first item
// highlighted, whatever control of the main window has the focus; a context-menu request the window system
// makes from the Menu key is taken the same way. Installed on the
// application; keys of other windows and keys pressed while a menu is open
// pass untouched.
#pragma once

// Qt
#include <QObject>
#include <QPoint>
#include <QPointer>

// Local
#include <functional>

class QMenu;
class QMenuBar;
class QWidget;

namespace kadrix {

class MenuKeys : public QObject {
 public:
  using Where = std::function<QPoint()>;

  // where: the global point the popup menu opens at.
  MenuKeys(QWidget* mainWindow, QMenuBar* mainMenu, QMenu* popupMenu, Where where, QObject* parent = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void openPopup();

  QPointer<QWidget> mainWindow_;
  QPointer<QMenuBar> mainMenu_;
  QPointer<QMenu> popupMenu_;
  Where where_;
};

}  // namespace kadrix
