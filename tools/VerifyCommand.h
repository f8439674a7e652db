// SPDX-License-Identifier: GPL-3.0-or-later
// VerifyCommand: kadrix-pak verify PACKAGE [--password-file FILE]: every
// picture judged (PictureJudge, store/PictureCheck.h); those that are not
// sound are named on standard error with what is wrong, and the command then
// ends as for a damaged package. Nothing is written but the mode line and,
// when all are sound, the count.
#pragma once

namespace kadrix {

class PakOutput;
struct PakOptions;

class VerifyCommand {
 public:
  VerifyCommand(const PakOptions& options, PakOutput& output) : options_(options), output_(output) {}

  // The exit status (PakExit); failures also raise (KadrixPak.h).
  int run();

 private:
  const PakOptions& options_;
  PakOutput& output_;
};

}  // namespace kadrix
