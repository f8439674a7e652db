// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SessionLock.h"

// Qt
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>

// Standard
#include <unistd.h>

#include <utility>

namespace kadrix {

SessionLock::SessionLock(std::function<void()> locked, QObject* parent)
    : QObject(parent), locked_(std::move(locked)) {
  QDBusConnection session = QDBusConnection::sessionBus();
  if (session.isConnected()) {
    session.connect(QString(), QStringLiteral("/org/freedesktop/ScreenSaver"),
                    QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("ActiveChanged"), this,
                    SLOT(screenSaverActive(bool)));
  }
  QDBusConnection system = QDBusConnection::systemBus();
  if (system.isConnected()) {
    // The Lock signal comes from this process's own session object. Asked
    // without introspection, and not for long: a bus without a login
    // manager answers at once.
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("GetSessionByPID"));
    ask << static_cast<uint>(::getpid());
    const QDBusReply<QDBusObjectPath> path = system.call(ask, QDBus::Block, 1000);
    if (path.isValid()) {
      system.connect(QStringLiteral("org.freedesktop.login1"), path.value().path(),
                     QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Lock"), this,
                     SLOT(sessionLocked()));
    }
  }
}

void SessionLock::screenSaverActive(bool active) {
  if (active) locked_();
}

void SessionLock::sessionLocked() { locked_(); }

}  // namespace kadrix
