// SPDX-License-Identifier: GPL-3.0-or-later
#include "PakPassword.h"

// Standard
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

// Local
#include "PakExit.h"
#include "PakOptions.h"
#include "TerminalPassword.h"
#include "platform/FileStream.h"
#include "platform/Messages.h"
#include "store/PasswordKey.h"

namespace kadrix {

PakPassword::PakPassword(const PakOptions& options) : fromFile_(options.hasPasswordFile) {
  if (!fromFile_) return;
  // Read through the system's calls, so that any file name opens and a file
  // the system will not give out is reported with the system's reason.
  FileStream file(options.passwordFile, FileStream::Mode::Read);
  constexpr int64_t kLongestLine = 64 * 1024;
  std::string bytes(static_cast<size_t>(std::min(file.size(), kLongestLine)), '\0');
  file.readBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  const SecretBytes read(std::move(bytes));
  std::string_view line = read.view().substr(0, read.view().find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);
  password_ = SecretBytes(line.data(), line.size());
  if (password_.empty())
    PakExit::usage(Messages::format(Messages::kPakPasswordFileEmpty, {options.passwordFile}));
}

SecretBytes PakPassword::key(TQuavStreams::KeyMode mode, const std::string& path) const {
  if (fromFile_) return passwordKey(password_.view(), mode);
  const SecretBytes typed = TerminalPassword::ask(Messages::format(Messages::kPakPasswordPrompt, {path}));
  return passwordKey(typed.view(), mode);
}

PakPassword::KeyAsker PakPassword::asker(const std::string& path) const {
  return [this, &path](TQuavStreams::KeyMode mode) { return key(mode, path); };
}

}  // namespace kadrix
