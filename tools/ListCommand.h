// SPDX-License-Identifier: GPL-3.0-or-later
// ListCommand: kadrix-pak list PACKAGE [--password-file FILE] [--tsv]: the
// package's mode, a header and one line per record (number, name, kind,
// width, height, size, offset); with --tsv the rows alone, tab-separated.
// Names are printed fit for a terminal (PakOutput::printable).
#pragma once

namespace kadrix {

class PakOutput;
struct PakOptions;

class ListCommand {
 public:
  ListCommand(const PakOptions& options, PakOutput& output) : options_(options), output_(output) {}

  // The exit status (PakExit); failures also raise (KadrixPak.h).
  int run();

 private:
  const PakOptions& options_;
  PakOutput& output_;
};

}  // namespace kadrix
