// SPDX-License-Identifier: GPL-3.0-or-later
// Windows-1250 text: the 8-bit code page of picture names and keys.
//
// Conversion goes through glibc's iconv once, into a 256-entry table built on
// first use; after that every call is a table lookup. One Unicode code point
// becomes one byte; a code point the code page lacks becomes '?'. The five
// byte values the code page leaves undefined decode to U+FFFD.
// Thread-safe after the first call (the table is built under a static guard).
#pragma once

// Qt
#include <QString>
#include <QStringView>

// Standard
#include <cstddef>
#include <string>
#include <string_view>

namespace kadrix::Win1250 {

// Encodes text, one byte per code point, stopping after maxChars code points.
std::string fromUnicode(QStringView text, size_t maxChars = std::string::npos);
// Whether every code point of text has a byte in the code page (so that
// fromUnicode changes none of it into '?').
bool canEncode(QStringView text);
// Decodes Windows-1250 bytes.
QString toUnicode(std::string_view bytes);

}  // namespace kadrix::Win1250
