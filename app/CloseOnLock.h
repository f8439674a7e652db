// SPDX-License-Identifier: GPL-3.0-or-later
// CloseOnLock: what the package does when the desktop session locks
// (SessionLock tells it). A protected package without unsaved changes is
// closed and wiped, with a copy of one of its pictures on the clipboard, and
// the window says why; one with unsaved changes stays open, and the window
// says so. The setting kCloseOnLockKey (on by default) turns this off.
// Raises nothing of its own.
#pragma once

namespace kadrix {

class PackageView;
class PictureClipboard;

class CloseOnLock {
 public:
  static constexpr const char* kCloseOnLockKey = "CloseProtectedOnLock";

  CloseOnLock(PackageView& view, PictureClipboard& clipboard) : view_(view), clipboard_(clipboard) {}

  void sessionLocked();

 private:
  PackageView& view_;
  PictureClipboard& clipboard_;
};

}  // namespace kadrix
