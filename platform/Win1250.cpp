// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Win1250.h"

#include <iconv.h>
#include <QList>
#include <array>
#include <cerrno>
#include <stdexcept>
#include <unordered_map>

namespace kadrix::Win1250 {

namespace {

// Marks a byte for which the converter produced no character.
constexpr char16_t kUndefined = 0xFFFD;

// Both directions of the code page, filled once from iconv.
struct Tables {
  std::array<char16_t, 256> toUnicode{};
  std::unordered_map<char32_t, char> fromUnicode;

  Tables() {
    // A throw here escapes the static's constructor, so that static stays uninitialized and the
    // next tables() call tries again.
    iconv_t cd = iconv_open("UTF-32LE", "WINDOWS-1250");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv: no Windows-1250 converter");
    for (int b = 0; b < 256; ++b) {
      char in = static_cast<char>(b);
      unsigned char out[4] = {};
      char* inp = &in;
      char* outp = reinterpret_cast<char*>(out);
      size_t inLeft = 1, outLeft = sizeof out;
      // Resets the conversion state before each byte, so one failed byte cannot affect the next.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      const size_t rc = iconv(cd, &inp, &inLeft, &outp, &outLeft);
      // Anything other than exactly four output bytes is not one whole UTF-32 character, so the
      // byte is treated as undefined.
      if (rc == static_cast<size_t>(-1) || outLeft != 0) {
        toUnicode[b] = kUndefined;
        continue;
      }
      const char32_t cp = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24);
      toUnicode[b] = static_cast<char16_t>(cp);
      // emplace keeps the first byte when two bytes decode to the same code point.
      fromUnicode.emplace(cp, static_cast<char>(b));
    }
    iconv_close(cd);
  }
};

const Tables& tables() {
  // A function-local static is initialized once, even when first reached on several threads.
  static const Tables t;
  return t;
}

}  // namespace

std::string fromUnicode(QStringView text, size_t maxChars) {
  const Tables& t = tables();
  std::string out;
  for (const char32_t cp : text.toUcs4()) {
    // Each character becomes one byte, so maxChars caps the output length: "ab" with maxChars 1
    // gives "a", and 0 gives an empty string.
    if (out.size() >= maxChars) break;
    // Lone surrogates come through toUcs4 as U+FFFD; the map has no entry for it.
    const auto it = t.fromUnicode.find(cp);
    // Characters without a byte in the code page become '?'.
    out.push_back(it == t.fromUnicode.end() ? '?' : it->second);
  }
  return out;
}

bool canEncode(QStringView text) {
  const Tables& t = tables();
  for (const char32_t cp : text.toUcs4()) {
    // Empty text has nothing to refuse and returns true.
    if (!t.fromUnicode.contains(cp)) return false;
  }
  return true;
}

QString toUnicode(std::string_view bytes) {
  const Tables& t = tables();
  QString out;
  out.reserve(static_cast<qsizetype>(bytes.size()));
  // One character per byte; undefined bytes come out as U+FFFD.
  for (const char c : bytes) out.append(QChar(t.toUnicode[static_cast<unsigned char>(c)]));
  return out;
}

}  // namespace kadrix::Win1250
