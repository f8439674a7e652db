// SPDX-License-Identifier: GPL-3.0-or-later
// ThumbnailCommand: kadrix-pak thumbnail PACKAGE PNG SIZE: the file managers'
// thumbnail, the first picture of a plain or compressed package fitted in
// SIZE x SIZE (store/PackageThumbnail.h bounds what it reads and decodes).
// No password is ever asked for: a protected package gets none.
#pragma once

namespace kadrix {

class PakOutput;
struct PakOptions;

class ThumbnailCommand {
 public:
  ThumbnailCommand(const PakOptions& options, PakOutput& output) : options_(options), output_(output) {}

  // The exit status (PakExit); failures also raise (KadrixPak.h).
  int run();

 private:
  const PakOptions& options_;
  PakOutput& output_;
};

}  // namespace kadrix
