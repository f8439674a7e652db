// SPDX-License-Identifier: GPL-3.0-or-later
#include "TerminalPassword.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/Exceptions.h"
#include "platform/Messages.h"

namespace kadrix {

namespace {

// Restores the terminal's settings when it leaves scope.
class EchoOff {
 public:
  explicit EchoOff(int fd) : fd_(fd) {
    if (::tcgetattr(fd_, &saved_) != 0) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    active_ = ::tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
  }
  ~EchoOff() {
    if (active_) ::tcsetattr(fd_, TCSAFLUSH, &saved_);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

}  // namespace

std::string TerminalPassword::ask(const std::string& prompt) {
  const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    throw NoTerminal(Messages::kPakNoTerminal);
  }
  std::string line;
  {
    EchoOff quiet(fd);
    if (::write(fd, prompt.data(), prompt.size()) < 0) {
      // The prompt is a courtesy; reading can go on without it.
    }
    char c;
    while (::read(fd, &c, 1) == 1 && c != '\n') line.push_back(c);
  }
  ::close(fd);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace kadrix
