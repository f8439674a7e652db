// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/CompatiblePassword.h"

// Qt
#include <QList>

// Local
#include "platform/Messages.h"
#include "platform/Win1250.h"

namespace kadrix {

CompatiblePasswordFault CheckCompatiblePassword(QStringView password) {
  if (!Win1250::canEncode(password)) return CompatiblePasswordFault::OutsideCodePage;
  // One byte per code point; past 72 also covers the lengths that wrap.
  if (password.toUcs4().size() > kCompatibleKeyBytes) return CompatiblePasswordFault::TooLong;
  return CompatiblePasswordFault::None;
}

QString CompatiblePasswordMessage(CompatiblePasswordFault fault) {
  switch (fault) {
    case CompatiblePasswordFault::None:
      return {};
    case CompatiblePasswordFault::OutsideCodePage:
      return QString::fromUtf8(Messages::kPasswordOutsideCodePage);
    case CompatiblePasswordFault::TooLong:
      return QString::fromUtf8(Messages::kPasswordTooLong);
  }
  return {};
}

}  // namespace kadrix
