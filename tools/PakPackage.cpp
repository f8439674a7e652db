// SPDX-License-Identifier: GPL-3.0-or-later
#include "PakPackage.h"

// Local
#include "PakExit.h"
#include "PakPassword.h"
#include "container/QuavStreamCol.h"
#include "platform/LocalPath.h"
#include "store/PackageFile.h"

namespace kadrix {

PakPackage::PakPackage(const PakOptions& options, const std::string& path) {
  const PakPassword password(options);
  TQuavStreams container;
  // The callback holds password and path by reference, which is sound because it runs only inside
  // tryOpen, within this constructor.
  container.SetOnAskForKey([&](TQuavStreams& sender) { return password.key(sender.KeyAskedFor(), path); });
  const PackageFile::OpenResult opened = PackageFile::tryOpen(container, qpath(path), store_);
  // Cancelled cannot happen: nothing here stops an open.
  if (opened.outcome != PackageFile::OpenResult::Outcome::Opened)
    PakExit::damaged(PackageFile::openFailure(qpath(path), opened));
  // Read only after a successful open; on failure damaged() throws before the flags are set.
  compressed_ = container.Compressed();
  encrypted_ = container.Encrypted();
  sealed_ = container.Sealed();
}

}  // namespace kadrix
