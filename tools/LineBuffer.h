// SPDX-License-Identifier: GPL-3.0-or-later
// LineBuffer: lines for standard error gathered and written a few dozen
// kilobytes at a time. Standard error is unbuffered, and a package of
// millions of bad records would otherwise cost several writes to the system
// per line. The progress line is cleared before lines are written; what is
// left is written when the buffer goes.
#pragma once

// Standard
#include <cstddef>
#include <iosfwd>
#include <string>

namespace kadrix {

class TerminalProgress;

class LineBuffer {
 public:
  LineBuffer(std::ostream& out, TerminalProgress& progress) : out_(out), progress_(progress) {}
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;
  ~LineBuffer() { flush(); }

  // Adds line and its line end.
  void add(const std::string& line);
  void flush();

 private:
  static constexpr size_t kFlushAt = 64 * 1024;

  std::ostream& out_;
  TerminalProgress& progress_;
  std::string text_;
};

}  // namespace kadrix
