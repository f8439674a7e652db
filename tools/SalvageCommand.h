// SPDX-License-Identifier: GPL-3.0-or-later
// SalvageCommand: kadrix-pak salvage PACKAGE DIR [--password-file FILE]:
// every picture of a damaged package that can be proved whole, written as
// extract writes it (store/Salvage.h says what survives); one line a picture
// says what became of it. Ends as for a damaged package unless the package
// was whole.
#pragma once

namespace kadrix {

class PakOutput;
struct PakOptions;

class SalvageCommand {
 public:
  SalvageCommand(const PakOptions& options, PakOutput& output) : options_(options), output_(output) {}

  // The exit status (PakExit); failures also raise (KadrixPak.h).
  int run();

 private:
  const PakOptions& options_;
  PakOutput& output_;
};

}  // namespace kadrix
