// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/PasswordKey.h"

// Qt
#include <QByteArray>
#include <QString>

// Local
#include "platform/Win1250.h"

namespace kadrix {

// Sealed mode keys with the password's UTF-8 bytes whole. Every other mode goes through
// Windows-1250, so two passwords that differ only in characters outside that code page give the
// same key.
SecretBytes passwordKey(QStringView password, TQuavStreams::KeyMode mode) {
  if (mode == TQuavStreams::KeyMode::Sealed) {
    QByteArray bytes = password.toUtf8();
    SecretBytes key(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
    // The temporary UTF-8 buffer is zeroed once the key holds its own copy, so no second copy of
    // the password is left in it.
    bytes.fill('\0');
    return key;
  }
  return SecretBytes(Win1250::fromUnicode(password));
}

SecretBytes passwordKey(std::string_view utf8, TQuavStreams::KeyMode mode) {
  if (mode == TQuavStreams::KeyMode::Sealed) return SecretBytes(std::string(utf8));
  // A UTF-8 password for the compatible mode is first made Unicode text, so that it takes the same
  // Windows-1250 path as the QStringView overload. That text is zeroed afterwards.
  QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  SecretBytes key(Win1250::fromUnicode(text));
  text.fill(QChar(0));
  return key;
}

}  // namespace kadrix
