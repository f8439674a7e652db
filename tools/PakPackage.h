// SPDX-License-Identifier: GPL-3.0-or-later
// PakPackage: a package file opened for list, extract or verify: its
// pictures in a store of its own, and how the file was protected. The key
// of an encrypted or sealed file is asked for through PakPassword.
//
// Raises PakExit::damaged for a file that does not open as a package
// (PackageFile::openFailure's words: damaged, cut short, no package, a wrong
// password), and what PakPassword and the file raise.
#pragma once

// Standard
#include <string>

// Local
#include "store/PackageStore.h"

namespace kadrix {

struct PakOptions;

class PakPackage {
 public:
  PakPackage(const PakOptions& options, const std::string& path);

  const PackageStore& store() const { return store_; }
  bool compressed() const { return compressed_; }
  bool encrypted() const { return encrypted_; }
  bool sealed() const { return sealed_; }

 private:
  PackageStore store_;
  bool compressed_ = false;
  bool encrypted_ = false;
  bool sealed_ = false;
};

}  // namespace kadrix
