// SPDX-License-Identifier: GPL-3.0-or-later
// TerminalPassword: asks for a password on the controlling terminal
// (/dev/tty), with echo turned off and restored afterwards, also when reading
// fails. Standard input and output are not used, so the tool's output stays
// clean. The line is read into memory that is wiped as it grows and handed
// over as SecretBytes. Raises NoTerminal when there is no terminal to ask on.
#pragma once

#include <string>

#include "container/SecretBytes.h"
#include "platform/Exceptions.h"

namespace kadrix {

class TerminalPassword {
 public:
  // There is no terminal to ask on.
  class NoTerminal : public Exception {
   public:
    using Exception::Exception;
  };

  // Shows prompt and returns the line typed, without its line end.
  static SecretBytes ask(const std::string& prompt);
};

}  // namespace kadrix
