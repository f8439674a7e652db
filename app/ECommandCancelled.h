// SPDX-License-Identifier: GPL-3.0-or-later
// ECommandCancelled: a command was stopped because the program is ending
// while the command waited in a modal window, or because the user cancelled
// its long work in the progress dialog. It is never reported.
#pragma once

#include "platform/Exceptions.h"

namespace kadrix {

class ECommandCancelled : public Exception {
 public:
  ECommandCancelled() : Exception("Command cancelled") {}
};

}  // namespace kadrix
