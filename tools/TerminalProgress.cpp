// SPDX-License-Identifier: GPL-3.0-or-later
#include "TerminalProgress.h"

// Standard
#include <unistd.h>

#include <ostream>
#include <string>

// Local
#include "platform/Messages.h"

namespace kadrix {

TerminalProgress::TerminalProgress(std::ostream& err, int32_t total)
    : err_(err), total_(total), shown_(::isatty(STDERR_FILENO) == 1), start_(Clock::now()) {}

void TerminalProgress::at(int32_t done) {
  if (!shown_) return;
  const auto now = Clock::now();
  // Nothing is written before kAfter has passed since start, and after that at most once every
  // kEvery.
  if (now - start_ < kAfter || now - last_ < kEvery) return;
  last_ = now;
  written_ = true;
  err_ << '\r' << Messages::format(Messages::kPakProgress, {std::to_string(done), std::to_string(total_)})
       << std::flush;
}

void TerminalProgress::done() {
  // "\r" goes back to the line start and "\033[K" erases the rest of it; written_ is reset, so a
  // second done() writes nothing.
  if (written_) err_ << "\r\033[K" << std::flush;
  written_ = false;
}

}  // namespace kadrix
