// SPDX-License-Identifier: GPL-3.0-or-later
// File names are bytes: every name round-trips through the program's paths,
// valid UTF-8 as Qt reads it, anything else kept byte for byte.
#include <gtest/gtest.h>

#include <QString>

#include <string>

#include "platform/LocalPath.h"

namespace kadrix {
namespace {

TEST(LocalPath, EveryNameRoundTrips) {
  struct Case {
    const char* name;
    std::string bytes;
    bool validUtf8;  // then it reads as Qt reads it
  };
  const Case cases[] = {
      {"ASCII", "/dane/a.pak", true},
      {"Polish letters", "/dane/\xc5\x82\x61\x64ny.jpg", true},
      {"a character beyond the first plane", "/x/\xf0\x9f\x93\xb7.jpg", true},
      {"a Latin-2 byte", "/stary dysk/\xb3\x61\x64ny.jpg", false},
      {"a lone continuation byte", "a\x80z", false},
      {"an overlong slash", "a\xc0\xafz", false},
      {"an encoded surrogate", "a\xed\xa0\x80z", false},
      {"beyond U+10FFFF", "a\xf4\x90\x80\x80z", false},
      {"a sequence cut short", "a\xe2\x82", false},
      {"every high byte", std::string("\x80\x81\xfe\xff"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString shown = qpath(c.bytes);
    EXPECT_EQ(localPath(shown), c.bytes);
    if (c.validUtf8) {
      EXPECT_EQ(shown, QString::fromUtf8(c.bytes.data(), qsizetype(c.bytes.size())));
    }
  }
  // A name typed in the program converts as Qt converts it; half a pair
  // names nothing and becomes the replacement mark.
  EXPECT_EQ(localPath(QStringLiteral("zdjęcie ąę.jpg")),
            QStringLiteral("zdjęcie ąę.jpg").toUtf8().toStdString());
  EXPECT_EQ(localPath(QString(QChar(0xD800))), "\xef\xbf\xbd");
}

}  // namespace
}  // namespace kadrix
