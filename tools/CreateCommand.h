// SPDX-License-Identifier: GPL-3.0-or-later
// CreateCommand: kadrix-pak create OUT.pak [--compress] [--password-file FILE]
// [--strong] PICTURE...: a package of the pictures, in the order given.
// Every picture's format and the output are checked before anything is read
// or written: an existing output is replaced only when it is a package and
// none of the pictures. A plain package is written as its pictures are read;
// the others are made in a store and saved whole. Nothing is left behind by a
// failure (AtomicFile).
#pragma once

namespace kadrix {

class PakOutput;
struct PakOptions;

class CreateCommand {
 public:
  CreateCommand(const PakOptions& options, PakOutput& output) : options_(options), output_(output) {}

  // The exit status (PakExit); failures also raise (KadrixPak.h).
  int run();

 private:
  const PakOptions& options_;
  PakOutput& output_;
};

}  // namespace kadrix
