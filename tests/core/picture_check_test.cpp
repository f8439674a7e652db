// SPDX-License-Identifier: GPL-3.0-or-later
// PictureCheck: what makes a stored picture sound, judged on hand-damaged
// JPEG bytes: the first fault is the verdict, warnings count, and a record's
// stated size counts only once the bytes are whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "store/PictureCheck.h"
#include "support/TestBytes.h"
#include "support/TestPictures.h"

namespace kadrix {
namespace {

using Fault = PictureCheck::Fault;

// Where the first marker `second` (0xFF second) begins in jpeg.
std::vector<uint8_t>::const_iterator markerAt(const std::vector<uint8_t>& jpeg, uint8_t second) {
  const uint8_t marker[] = {0xFF, second};
  const auto at = std::search(jpeg.begin(), jpeg.end(), std::begin(marker), std::end(marker));
  EXPECT_NE(at, jpeg.end());
  return at;
}

TEST(PictureCheck, TheFirstFaultIsTheVerdict) {
  test::JpegSpec recipe;
  recipe.width = 64;
  recipe.height = 48;
  recipe.pixel = [](int x, int y) { return test::Rgb{uint8_t(x * 4), uint8_t(y * 5), uint8_t(x ^ y)}; };
  const auto whole = test::makeJpeg(recipe);
  const auto scan = markerAt(whole, 0xDA);
  // Cut in the middle of its entropy-coded data: libjpeg fills the rest with
  // gray and only warns.
  const std::vector<uint8_t> cut(whole.begin(), scan + (whole.end() - scan) / 2);
  // Bytes that belong to no segment, before the frame header: every row
  // decodes, yet libjpeg warns.
  const auto frame = markerAt(whole, 0xC0);
  std::vector<uint8_t> stray(whole.begin(), frame);
  stray.insert(stray.end(), {0x12, 0x34, 0x56});
  stray.insert(stray.end(), frame, whole.end());
  // A frame header claiming 60000 x 60000: the header reads, the body is
  // refused before any memory is taken for it.
  auto huge = whole;
  const size_t sizeAt = static_cast<size_t>(frame - whole.begin()) + 5;
  huge[sizeAt] = 0xEA, huge[sizeAt + 1] = 0x60, huge[sizeAt + 2] = 0xEA, huge[sizeAt + 3] = 0x60;

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::optional<QSize> stated;  // none: the record is unknown
    Fault fault;
    int code;
  };
  const Case cases[] = {
      {"whole", whole, std::nullopt, Fault::None, 0},
      {"whole, as its record states", whole, QSize(64, 48), Fault::None, 0},
      {"whole, its record stating another width", whole, QSize(65, 48), Fault::Size, 0},
      {"whole, its record stating another height", whole, QSize(64, 47), Fault::Size, 0},
      {"empty", {}, QSize(64, 48), Fault::Header, JERR_INPUT_EMPTY},
      {"not a JPEG", test::textBytes(200), QSize(64, 48), Fault::Header, JERR_NO_SOI},
      {"cut inside the header",
       {whole.begin(), whole.begin() + 30},
       QSize(64, 48),
       Fault::Header,
       JERR_NO_IMAGE},
      {"a body refused", huge, QSize(60000, 60000), Fault::Body, JERR_IMAGE_TOO_BIG},
      // The stated size is never looked at once the bytes are not whole.
      {"cut in its scan", cut, QSize(1, 1), Fault::Warning, JWRN_JPEG_EOF},
      {"stray bytes between segments", stray, QSize(64, 48), Fault::Warning, JWRN_EXTRANEOUS_DATA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PictureCheck::Verdict v =
        c.stated ? PictureCheck::judge(c.bytes, *c.stated) : PictureCheck::judge(c.bytes);
    EXPECT_EQ(v.fault, c.fault);
    EXPECT_EQ(v.code, c.code);
    EXPECT_EQ(v.sound(), c.fault == Fault::None);
    EXPECT_EQ(v.bytesWhole(), c.fault == Fault::None || c.fault == Fault::Size);
    if (c.fault == Fault::Size) {
      EXPECT_EQ(v.size, QSize(64, 48));
      EXPECT_EQ(v.stated, *c.stated);
    }
    // Judged once and held against the record later, as for records that
    // share their bytes: the same verdict.
    if (c.stated) {
      const PictureCheck::Verdict later =
          PictureCheck::againstRecord(PictureCheck::judge(c.bytes), *c.stated);
      EXPECT_EQ(later.fault, v.fault);
      EXPECT_EQ(later.code, v.code);
    }
  }
  const PictureCheck::Verdict unreadable = PictureCheck::unreadable();
  EXPECT_FALSE(unreadable.sound());
  EXPECT_FALSE(unreadable.bytesWhole());
  EXPECT_EQ(PictureCheck::againstRecord(unreadable, QSize(64, 48)).fault, Fault::Unreadable);
}

}  // namespace
}  // namespace kadrix
