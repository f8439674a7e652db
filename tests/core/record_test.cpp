// SPDX-License-Identifier: GPL-3.0-or-later
// TImageRecord: the 32-byte little-endian layout and the name helpers.
#include <gtest/gtest.h>

#include "store/TImageRecord.h"
#include "support/TestBytes.h"

namespace kadrix {
namespace {

TEST(TImageRecordTest, LayoutIsLittleEndianAndRoundTrips) {
  const std::vector<uint8_t> bytes = test::hexBytes(
      "04030201 f8ffffff 01000000 80020000 e0010000"  // 0x01020304, -8, 1, 640, 480
      "05 706c617a61 00 aa bb cc dd ee");             // "plaza", then bytes that carry along
  const TImageRecord r = TImageRecord::decode(bytes.data());
  EXPECT_EQ(r.Offset, 0x01020304);
  EXPECT_EQ(r.Size, -8);
  EXPECT_EQ(r.Kind, 1);
  EXPECT_EQ(r.Width, 640);
  EXPECT_EQ(r.Height, 480);
  EXPECT_EQ(r.nameBytes(), "plaza");
  const auto again = r.encode();
  EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.end()), bytes);
}

TEST(TImageRecordTest, NamesAreCutAndNeverReadPastEleven) {
  TImageRecord r;
  r.setNameBytes("abcdefghijklmno");
  EXPECT_EQ(r.Name[0], 11);
  EXPECT_EQ(r.nameBytes(), "abcdefghijk");
  r.Name[0] = 200;  // damaged length byte
  EXPECT_EQ(r.nameBytes().size(), 11u);
  r.setNameBytes("\xBF\xF3\xB3w");  // żółw
  EXPECT_EQ(r.nameText(), QString::fromUtf8("żółw"));
  EXPECT_EQ(r.Name[5], 'e');  // bytes past the length are left as they were
  const TImageRecord t = TImageRecord::templateRecord();
  EXPECT_EQ(t.nameBytes(), " ");
  EXPECT_EQ(t.Offset | t.Size | t.Kind | t.Width | t.Height, 0);
}

}  // namespace
}  // namespace kadrix
