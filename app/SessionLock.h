// SPDX-License-Identifier: GPL-3.0-or-later
// SessionLock: tells when the desktop session locks. Two sources, whichever
// the desktop has: the session bus's screen saver (org.freedesktop.
// ScreenSaver, its ActiveChanged signal turning true) and the login
// manager on the system bus (the Lock signal of this process's session).
// Without either bus nothing is told, and nothing fails.
#pragma once

// Qt
#include <QObject>

// Standard
#include <functional>

namespace kadrix {

class SessionLock : public QObject {
  Q_OBJECT

 public:
  // locked is called on the window's thread each time the session locks.
  explicit SessionLock(std::function<void()> locked, QObject* parent = nullptr);

 private slots:
  void screenSaverActive(bool active);
  void sessionLocked();

 private:
  std::function<void()> locked_;
};

}  // namespace kadrix
