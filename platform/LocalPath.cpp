// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LocalPath.h"

// Standard
#include <cstdint>

namespace kadrix {

namespace {

// Where a byte that is no part of valid UTF-8 is kept.
constexpr char16_t kEscapeBase = 0xDC00;
// Escaped bytes are kEscapeBase plus 0x80..0xFF: a byte below 0x80 is always a valid one-byte
// sequence and is never escaped, so only this half of the low-surrogate range is used; byte 0xE9
// becomes U+DCE9.
bool isEscapedByte(char16_t u) { return u >= 0xDC80 && u <= 0xDCFF; }

// The code point of the valid UTF-8 sequence at s[i], and its length; 0 when
// the bytes there are not one (overlong forms, surrogates and code points
// beyond U+10FFFF are not).
size_t sequenceAt(std::string_view s, size_t i, char32_t& cp) {
  // Only s[i] is read before the length check below, so callers must pass i < s.size();
  // continuation bytes are read only after i + length has been checked against the size.
  const auto b = [&](size_t k) { return static_cast<uint8_t>(s[i + k]); };
  const uint8_t lead = b(0);
  size_t length;
  char32_t min;
  if (lead < 0x80) {
    cp = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, cp = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, cp = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, cp = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + length > s.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(k) & 0x3F);
  }
  // min rejects overlong forms: E0 80 80 decodes to 0, below 0x800. Rejecting encoded surrogates
  // means bytes ED B2 80 are escaped one by one rather than decoded to U+DC80, so they cannot be
  // taken for an escaped byte on the way back.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

// Callers pass only values up to U+10FFFF that are not surrogates, so one of these four forms
// always fits.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string localPath(const QString& path) {
  std::string out;
  out.reserve(static_cast<size_t>(path.size()));
  const qsizetype n = path.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = path[i].unicode();
    // A proper pair is tested first, so a low surrogate that completes a pair is never treated as
    // an escaped byte.
    if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(path[i + 1].unicode())) {
      appendUtf8(out, QChar::surrogateToUcs4(u, path[i + 1].unicode()));
      ++i;
    } else if (isEscapedByte(u)) {
      // The escape is undone by subtraction: U+DCE9 - 0xDC00 gives byte 0xE9.
      out += static_cast<char>(u - kEscapeBase);
    } else if (QChar::isSurrogate(u)) {
      appendUtf8(out, 0xFFFD);  // half a pair names nothing
    } else {
      appendUtf8(out, u);
    }
  }
  return out;
}

QString qpath(std::string_view local) {
  QString out;
  out.reserve(static_cast<qsizetype>(local.size()));
  for (size_t i = 0; i < local.size();) {
    char32_t cp = 0;
    const size_t length = sequenceAt(local, i, cp);
    if (length == 0) {
      // Only the one bad byte is escaped and skipped, so the next byte is tried afresh as a lead.
      out += QChar(static_cast<char16_t>(kEscapeBase + static_cast<uint8_t>(local[i])));
      ++i;
      continue;
    }
    // Code points past the BMP take two UTF-16 units in the QString.
    if (cp >= 0x10000) {
      out += QChar(QChar::highSurrogate(cp));
      out += QChar(QChar::lowSurrogate(cp));
    } else {
      out += QChar(static_cast<char16_t>(cp));
    }
    i += length;
  }
  return out;
}

}  // namespace kadrix
