// SPDX-License-Identifier: GPL-3.0-or-later
// Windows-1250 names: encoding with '?' for missing characters, decoding back.
#include <gtest/gtest.h>

#include "platform/Win1250.h"

namespace kadrix {
namespace {

TEST(Win1250Test, EncodesPolishAndMarksMissingCharacters) {
  struct Case {
    const char* utf8;
    size_t maxChars;
    const char* bytes;
  };
  // When a literal must go on after a hex escape, it is split into two strings, because a C++ hex
  // escape would otherwise take the following hex letters into itself. With a limit of 11, "ą"
  // counts as one character, so ten more follow.
  const Case cases[] = {
      {"zażółć gęślą jaźń", std::string::npos, "za\xBF\xF3\xB3\xE6 g\xEA\x9C\x6C\xB9 ja\x9F\xF1"},
      {"ZAŻÓŁĆ", std::string::npos, "ZA\xAF\xD3\xA3\xC6"},
      {"cena 5€", std::string::npos, "cena 5\x80"},
      {"日本", std::string::npos, "??"},
      {"a😀b", std::string::npos, "a?b"},  // one code point, one '?'
      {"ąbcdefghijklm", 11,
       "\xB9"
       "bcdefghijk"},
      {"", 11, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Win1250::fromUnicode(QString::fromUtf8(c.utf8), c.maxChars), c.bytes) << c.utf8;
  }
}

// Each byte decodes to exactly one QChar. Bytes undefined in the code page become U+FFFD, and only
// the defined bytes are expected to come back unchanged.
TEST(Win1250Test, DecodesEveryByteAndRoundTripsDefinedOnes) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const QString text = Win1250::toUnicode(all);
  ASSERT_EQ(text.size(), 256);
  EXPECT_EQ(text[0xB9], QChar(u'ą'));
  EXPECT_EQ(text[0x81], QChar(0xFFFD));  // undefined in the code page
  std::string back = Win1250::fromUnicode(text);
  // Each U+FFFD still encodes to a single byte, so positions stay aligned with the input.
  ASSERT_EQ(back.size(), 256u);
  for (int b = 0; b < 256; ++b) {
    if (text[b] != QChar(0xFFFD)) {
      EXPECT_EQ(static_cast<unsigned char>(back[b]), b) << b;
    }
  }
}

}  // namespace
}  // namespace kadrix
