// SPDX-License-Identifier: GPL-3.0-or-later
// ExtractCommand: kadrix-pak extract PACKAGE DIR [--password-file FILE]:
// every sound picture (PictureJudge, store/PictureCheck.h) written in its
// source format as DIR/NNN-name.ext, one file a line on standard output.
// Those that are not are named on standard error, and the command then ends
// as for a damaged package. Only a sound picture's decoded size is ever
// written, however the package is made.
#pragma once

namespace kadrix {

class PakOutput;
struct PakOptions;

class ExtractCommand {
 public:
  ExtractCommand(const PakOptions& options, PakOutput& output) : options_(options), output_(output) {}

  // The exit status (PakExit); failures also raise (KadrixPak.h).
  int run();

 private:
  const PakOptions& options_;
  PakOutput& output_;
};

}  // namespace kadrix
