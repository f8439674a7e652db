// SPDX-License-Identifier: GPL-3.0-or-later
#include "LineBuffer.h"

// Standard
#include <ostream>

// Local
#include "TerminalProgress.h"

namespace kadrix {

void LineBuffer::add(const std::string& line) {
  text_ += line;
  text_ += '\n';
  // Checked after each whole line is added, so one write can run past 64 KiB by the length of the
  // last line.
  if (text_.size() >= kFlushAt) flush();
}

void LineBuffer::flush() {
  if (text_.empty()) return;
  // The progress line is cleared first, so the gathered lines do not start on top of it.
  progress_.done();
  out_ << text_ << std::flush;
  text_.clear();
}

}  // namespace kadrix
