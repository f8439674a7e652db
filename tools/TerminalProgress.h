// SPDX-License-Identifier: GPL-3.0-or-later
// TerminalProgress: how far a command has gone through a package's records,
// on standard error and only when it is a terminal, once a run has taken
// half a second: a line written over in place a few times a second, and
// cleared at the end so that what follows starts on a clean one. Costs a
// look at the clock per record, nothing when standard error is no terminal.
#pragma once

// Standard
#include <chrono>
#include <cstdint>
#include <iosfwd>

namespace kadrix {

class TerminalProgress {
 public:
  // total: the records the command goes through.
  TerminalProgress(std::ostream& err, int32_t total);
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;
  ~TerminalProgress() { done(); }

  // Called before record done + 1 is worked on.
  void at(int32_t done);
  // Clears the line; it comes back at the next look.
  void done();

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kAfter = std::chrono::milliseconds(500);
  static constexpr auto kEvery = std::chrono::milliseconds(200);

  std::ostream& err_;
  int32_t total_;
  bool shown_;
  bool written_ = false;
  Clock::time_point start_, last_{};
};

}  // namespace kadrix
