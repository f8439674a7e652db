// SPDX-License-Identifier: GPL-3.0-or-later
// CompatiblePassword: whether the compatible encryption would keep a password
// as the user typed it.
//
// That mode keys its cipher with the password's Windows-1250 bytes: a
// character outside the code page becomes '?', only the first 72 bytes count,
// and a length that is a multiple of 256 wraps to nothing. Saving refuses
// such a password rather than weaken it in silence; opening takes whatever it
// is given, so files written earlier still open. The sealed mode has none of
// these limits.
#pragma once

// Qt
#include <QString>
#include <QStringView>

namespace kadrix {

enum class CompatiblePasswordFault {
  None,
  OutsideCodePage,  // a character the code page lacks
  TooLong,          // more bytes than the key schedule uses
};

// Bytes of the password that the compatible cipher's key schedule uses.
constexpr qsizetype kCompatibleKeyBytes = 72;

// What would weaken password in the compatible mode (None: nothing).
CompatiblePasswordFault CheckCompatiblePassword(QStringView password);
// The Polish message refusing it, pointing to the sealed mode (empty for None).
QString CompatiblePasswordMessage(CompatiblePasswordFault fault);

}  // namespace kadrix
