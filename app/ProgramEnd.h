// SPDX-License-Identifier: GPL-3.0-or-later
// ProgramEnd: the one end-of-program flow, whichever way the user asks for
// it ("Koniec pracy", the window's close button, the window manager).
//
// With nothing unsaved the program may end at once. With unsaved changes
// the user is asked first, in a command of its own (the owner's question:
// save, discard, or cancel to keep working). While a command waits in a
// modal window, the modal windows close first (requested() turns true, so
// the dialogs raise ECommandCancelled and the command stops) and the
// question comes once no command runs any more. Once the user agreed,
// closing asks no more.
#pragma once

// Standard
#include <functional>

class QWidget;

namespace kadrix {

class CommandRunner;

class ProgramEnd {
 public:
  struct Hooks {
    // Whether there are changes the question is about.
    std::function<bool()> unsaved;
    // The question itself: true when the program may end (saved or
    // discarded), false to keep working.
    std::function<bool()> maySetAside;
  };

  ProgramEnd(QWidget& window, CommandRunner& runner, Hooks hooks);

  // True once the user asked to end the program (until a question he
  // answered with cancel).
  bool requested() const { return requested_; }
  // True when the program may end now; false when the user cancelled, or
  // when the question comes later (see above).
  bool mayEndNow();
  // "Koniec pracy": closes the window when the program may end now.
  void endIfAllowed();
  // The window is closing for good: nothing asks any more, and the modal
  // windows close.
  void closing();

 private:
  // Ends the program without a question.
  void endNow();
  void closeModalWindows();
  // Asks once no command is running, then ends or not.
  void askLater();

  QWidget& window_;
  CommandRunner& runner_;
  Hooks hooks_;
  bool requested_ = false;
  bool confirmed_ = false;  // the user agreed to end: closing asks no more
};

}  // namespace kadrix
