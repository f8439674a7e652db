// SPDX-License-Identifier: GPL-3.0-or-later
// Progress: the progress of one piece of long work, as the user sees it.
//
// Made by Dialogs::beginProgress and ended by destroying it. The work sets
// the value as it goes (0 to the maximum) and asks wasCancelled() where it
// can stop safely. An implementation may show nothing at all while the work
// is short, and lets the user cancel only when the work was begun as
// cancellable. Like every dialog, it raises ECommandCancelled when the
// program is ending.
#pragma once

// Standard
#include <cstdint>

// Local
#include "app/ECommandCancelled.h"
#include "container/ProgressStream.h"

namespace kadrix {

class Progress {
 public:
  virtual ~Progress() = default;

  // The value the work reaches when it is done.
  virtual void setMaximum(int64_t maximum) = 0;
  virtual void setValue(int64_t value) = 0;
  // True once the user has asked the work to stop.
  virtual bool wasCancelled() = 0;
};

// A hook that tells progress how far the core's work has come; false once
// the user cancelled, or once the program is ending (the work then stops,
// and the command ends without touching the package again). A total of 0 (a
// sealed key being derived) shows a busy progress.
inline ProgressHook toldTo(Progress& progress) {
  return [&progress](int64_t done, int64_t total) {
    try {
      progress.setMaximum(total);
      progress.setValue(done);
      return !progress.wasCancelled();
    } catch (const ECommandCancelled&) {
      return false;
    }
  };
}

}  // namespace kadrix
