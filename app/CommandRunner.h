// SPDX-License-Identifier: GPL-3.0-or-later
// CommandRunner: how the main window runs a command, and what follows it.
//
// run() calls the command through the one error report (ErrorReport::run,
// in the dialogs given; a box over the window before there are any), so no
// exception reaches Qt's event loop. Commands nest (one may wait in a modal
// window while another runs); once the outermost one ends, whatever windows
// it opened and closed, the damaged pictures met meanwhile are told, the
// owner's finishing step runs, and the keys go back to the view in front
// (focusView).
//
// Damaged pictures: a view that meets one tells the runner (noteDamaged);
// its sentence, with the decoder's words, waits for the end of the command
// and comes once per picture per opened package (forgetToldDamage when
// another package is shown). A picture is known by its stored bytes, so it
// keeps its place among those told when others move. All of them come in one
// message, after the details were refreshed (the owner's refresh step).
//
// It reads the package's records and stored bytes only, to name a damaged
// picture and to know it again.
#pragma once

// Qt
#include <QStringList>

// Standard
#include <cstdint>
#include <exception>
#include <functional>
#include <set>
#include <utility>

class QWidget;

namespace kadrix {

class Dialogs;
class PackageStore;

class CommandRunner {
 public:
  struct Hooks {
    // The view the keys go back to (the strip or the grid).
    std::function<QWidget*()> view;
    // True while the program is ending: the keys go nowhere.
    std::function<bool()> ending;
    // The details refreshed, before damaged pictures are told.
    std::function<void()> refresh;
    // After the outermost command, before the keys go back.
    std::function<void()> finished;
  };

  CommandRunner(QWidget& window, const PackageStore& store, Hooks hooks);

  void setDialogs(Dialogs* dialogs) { dialogs_ = dialogs; }

  void run(const std::function<void()>& command);
  // Commands running now (nested in modal windows).
  int depth() const { return depth_; }

  // The view met picture n damaged, with error.
  void noteDamaged(int32_t n, const std::exception_ptr& error);
  // Another package: its damaged pictures are told afresh.
  void forgetToldDamage() {
    damageTold_.clear();
    fileChangeTold_ = false;
  }

  // Gives the keys back to the view in front, unless a modal window keeps
  // them; activates the window when no visible window is active.
  void focusView();
  // The same once every menu has closed.
  void focusViewAfterMenus();
  // Whether a modal window other than the main window is open.
  bool modalWindowOpen() const;

 private:
  // Tells the pictures noted, all in one message.
  void tellDamaged();

  QWidget& window_;
  const PackageStore& store_;
  Hooks hooks_;
  Dialogs* dialogs_ = nullptr;
  int depth_ = 0;
  std::set<std::pair<int64_t, size_t>> damageTold_;
  bool fileChangeTold_ = false;  // the package file was changed under it
  QStringList damageToTell_;
};

}  // namespace kadrix
