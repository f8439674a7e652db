// SPDX-License-Identifier: GPL-3.0-or-later
// CommandMenus: the main menu MainMenu1 and the popup menu PopupMenu1, with
// every item's caption, shortcut key and hint.
//
// Each item runs one command; a main-menu item and its popup twin run the same
// one, so the owner connects a handler per command, not per item. Items are
// found by name (mnuNowy, pupNowy, N1, ...). Shortcut keys are shown in the
// menus but dispatched by ShortcutRouter.
#pragma once

// Qt
#include <QHash>
#include <QString>

// Local
#include <functional>

class QAction;
class QKeySequence;
class QMenu;
class QMenuBar;
class QWidget;

namespace kadrix {

class CommandMenus {
 public:
  enum class Command {
    None,  // a submenu or a separator
    Nowy,
    Open,
    ZapisJawny,
    ZapisTajny,
    ZapisSilny,
    Pokaz,
    Siatka,
    Dodaj,
    Wstaw,
    Zapisz,
    Kopiuj,
    Wklej,
    Usun,
    Nazwa,
    EksportZaznaczone,
    EksportWszystkie,
    WLewo,
    WPrawo,
    Sortuj,
    ObrocPrawo,
    ObrocLewo,
    Cofnij,
    Ponow,
    Pomoc,
    Koniec,
  };

  // Builds both menus; MainMenu1 and PopupMenu1 are children of owner.
  explicit CommandMenus(QWidget* owner);

  // Every item of both menus running command calls handler.
  void connect(Command command, const std::function<void()>& handler);
  // The item of either menu with this name, or nullptr.
  QAction* action(const QString& name) const;
  Command commandOf(const QAction* action) const;

  QMenuBar* MainMenu1;
  QMenu* PopupMenu1;

 private:
  QAction* add(QWidget* menu, const char* name, const char* caption, const QKeySequence& shortcut,
               const char* hint, Command command);
  QAction* separator(QWidget* menu, const char* name);

  QHash<QString, QAction*> byName_;
  QHash<const QAction*, Command> commands_;
};

}  // namespace kadrix
