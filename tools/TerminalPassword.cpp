// SPDX-License-Identifier: GPL-3.0-or-later
#include "TerminalPassword.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <iterator>
#include <string>
#include <utility>

#include "platform/Exceptions.h"
#include "platform/Messages.h"

namespace kadrix {

namespace {

// While echo is off, the signals that end a program put the terminal's
// settings back first (a shell such as dash does not), then end it as they
// would have. Only one prompt is open at a time.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
int gTerminal = -1;
termios gSaved{};
volatile sig_atomic_t gEchoOff = 0;
struct sigaction gPrevious[std::size(kEndingSignals)];

extern "C" void restoreTerminalAndEnd(int signal) {
  if (gEchoOff != 0) ::tcsetattr(gTerminal, TCSANOW, &gSaved);
  gEchoOff = 0;
  for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
    if (kEndingSignals[i] == signal) ::sigaction(signal, &gPrevious[i], nullptr);
  }
  // Delivered with the action it had before, once this handler returns.
  ::raise(signal);
}

// Turns echo off on fd, and restores the terminal's settings when it leaves
// scope or a signal ends the program.
class EchoOff {
 public:
  explicit EchoOff(int fd) : fd_(fd) {
    if (::tcgetattr(fd_, &saved_) != 0) return;
    gTerminal = fd_;
    gSaved = saved_;
    struct sigaction ours {};
    ours.sa_handler = restoreTerminalAndEnd;
    sigemptyset(&ours.sa_mask);
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
      ::sigaction(kEndingSignals[i], nullptr, &gPrevious[i]);
      // A signal the caller ignores stays ignored.
      if (gPrevious[i].sa_handler != SIG_IGN) ::sigaction(kEndingSignals[i], &ours, nullptr);
    }
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    gEchoOff = 1;
    active_ = ::tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
    if (!active_) gEchoOff = 0;
  }
  ~EchoOff() {
    if (active_) ::tcsetattr(fd_, TCSAFLUSH, &saved_);
    gEchoOff = 0;
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
      if (gPrevious[i].sa_handler != SIG_IGN) ::sigaction(kEndingSignals[i], &gPrevious[i], nullptr);
    }
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

}  // namespace

SecretBytes TerminalPassword::ask(const std::string& prompt) {
  const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    throw NoTerminal(Messages::kPakNoTerminal);
  }
  std::string line;
  line.reserve(256);
  {
    EchoOff quiet(fd);
    if (::write(fd, prompt.data(), prompt.size()) < 0) {
      // The prompt is a courtesy; reading can go on without it.
    }
    char c;
    while (::read(fd, &c, 1) == 1 && c != '\n') {
      if (line.size() == line.capacity()) {
        // Grown by hand, so that no block the password was in is given back
        // unwiped.
        std::string larger;
        larger.reserve(line.capacity() * 2);
        larger.append(line);
        WipeSecret(line);
        line.swap(larger);
      }
      line.push_back(c);
    }
  }
  ::close(fd);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return SecretBytes(std::move(line));
}

}  // namespace kadrix
