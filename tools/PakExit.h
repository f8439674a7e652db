// SPDX-License-Identifier: GPL-3.0-or-later
// PakExit: kadrix-pak's exit statuses (KadrixPak.h says which kind of error
// ends with which), and an early end of a command: its status and the words
// that say why, which KadrixPak::run writes on standard error. Raised by the
// commands and their helpers, caught only by KadrixPak.
#pragma once

#include <string>
#include <utility>

namespace kadrix {

class PakExit {
 public:
  enum Code : int { kOk = 0, kUsage = 1, kDamaged = 2, kInputOutput = 3 };

  // Bad usage: the message, then the pointer to --help.
  [[noreturn]] static void usage(const std::string& message) { throw PakExit(kUsage, message); }
  // A damaged package or a wrong password; detail, when given, follows the
  // one sentence for both.
  [[noreturn]] static void damaged(const std::string& detail) { throw PakExit(kDamaged, detail); }
  [[noreturn]] static void inputOutput(const std::string& message) { throw PakExit(kInputOutput, message); }

  int code() const { return code_; }
  const std::string& message() const { return message_; }

 private:
  PakExit(int code, std::string message) : code_(code), message_(std::move(message)) {}

  int code_;
  std::string message_;
};

}  // namespace kadrix
