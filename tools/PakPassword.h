// SPDX-License-Identifier: GPL-3.0-or-later
// PakPassword: where a command's password comes from: the first line of
// --password-file (without its line end), read once when the command starts;
// else, only when a package asks for a key, typed on the terminal without
// echo (TerminalPassword). Never from the command line.
//
// Raises PakExit::usage for a password file whose first line is empty, the
// stream errors for one that cannot be read, and TerminalPassword::NoTerminal
// when a key is asked for with no file and no terminal. The password is held
// as SecretBytes and a typed one is wiped once its key is made.
#pragma once

// Standard
#include <functional>
#include <string>

// Local
#include "container/QuavStreamCol.h"
#include "container/SecretBytes.h"

namespace kadrix {

struct PakOptions;

class PakPassword {
 public:
  using KeyAsker = std::function<SecretBytes(TQuavStreams::KeyMode)>;

  // Reads the password file when options name one.
  explicit PakPassword(const PakOptions& options);
  PakPassword(const PakPassword&) = delete;
  PakPassword& operator=(const PakPassword&) = delete;

  bool fromFile() const { return fromFile_; }
  // The password file's first line (UTF-8); empty without a file.
  const SecretBytes& filePassword() const { return password_; }
  // The key for mode (store/PasswordKey.h): from the file's password, or
  // typed at a prompt naming path.
  SecretBytes key(TQuavStreams::KeyMode mode, const std::string& path) const;
  // key() for path, as the container and Salvage ask for it; this object and
  // path must outlive it.
  KeyAsker asker(const std::string& path) const;

 private:
  bool fromFile_ = false;
  SecretBytes password_;
};

}  // namespace kadrix
