// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Exceptions.h"
#include "platform/FileStream.h"
#include "platform/MemoryStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace kadrix {
namespace {

std::vector<uint8_t> iota(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 1);
  return v;
}

TEST(MemoryStream, WriteSeekReadAndGapsAreZero) {
  MemoryStream s;
  s.writeI32(-2);
  s.seek(10);
  s.writeU16(0xABCD);
  EXPECT_EQ(s.size(), 12);
  s.seek(0);
  EXPECT_EQ(s.readI32(), -2);
  EXPECT_EQ(s.readU8(), 0);  // the gap
  s.seek(10);
  EXPECT_EQ(s.readU16(), 0xABCD);
  EXPECT_EQ(s.data()[10], 0xCD);  // little-endian
  s.setSize(3);
  EXPECT_EQ(s.position(), 3);
}

TEST(MemoryStream, CountedReadPastEndThrowsReadError) {
  MemoryStream s(iota(3));
  uint8_t buf[4];
  EXPECT_THROW(s.readBuffer(buf, 4), EReadError);
  s.seek(0);
  EXPECT_EQ(s.read(buf, 4), 3);  // a plain read is short, not an error
}

TEST(MemoryStream, CopyFromCountZeroCopiesWholeSourceFromStart) {
  MemoryStream src(iota(100)), dst;
  src.seek(60);
  EXPECT_EQ(dst.copyFrom(src, 0), 100);
  EXPECT_EQ(dst.toVector(), iota(100));
  EXPECT_EQ(src.position(), 100);

  src.seek(10);
  MemoryStream part;
  part.copyFrom(src, 5);
  const auto all = iota(100);
  EXPECT_EQ(part.toVector(), std::vector<uint8_t>(all.begin() + 10, all.begin() + 15));
  EXPECT_THROW(part.copyFrom(src, 1000), EReadError);
}

TEST(MemoryStream, LargeBlocksGrowAndDropTheirFrontWithoutLosingBytes) {
  // From a malloc'ed block to a mapped one and on, with the front dropped in
  // between: every byte stays where the stream says it is.
  const int64_t large = MemoryStream::kLargeBlock;
  const auto piece = iota(static_cast<size_t>(large / 3 + 17));
  MemoryStream s;
  std::vector<uint8_t> expected;
  for (int round = 0; round < 5; ++round) {
    s.seek(s.size());
    s.write(piece.data(), static_cast<int64_t>(piece.size()));
    expected.insert(expected.end(), piece.begin(), piece.end());
    if (round == 2) {
      s.seek(1000);
      s.dropFront(1000);
      EXPECT_EQ(s.position(), 0);
      expected.erase(expected.begin(), expected.begin() + 1000);
    }
  }
  ASSERT_GT(s.size(), large);
  EXPECT_EQ(s.toVector(), expected);

  // Dropped bytes come back while the block still holds them.
  EXPECT_FALSE(s.reclaimFront(1001));
  ASSERT_TRUE(s.reclaimFront(1000));
  EXPECT_TRUE(std::equal(piece.begin(), piece.begin() + 1000, s.data()));
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), s.data() + 1000));
  s.dropFront(1000);

  // Pages given back at the front read as zeros; the rest stays.
  s.releaseFront(large);
  EXPECT_EQ(s.size(), static_cast<int64_t>(expected.size()));
  EXPECT_TRUE(std::equal(expected.begin() + large, expected.end(), s.data() + large));

  // Swapped and cleared streams release what they hold.
  MemoryStream other(iota(10));
  other.swap(s);
  EXPECT_EQ(s.toVector(), iota(10));
  EXPECT_EQ(other.size(), static_cast<int64_t>(expected.size()));
  other.clear();
  EXPECT_EQ(other.size(), 0);
}

TEST(MemoryStream, ExtendFrontKeepsEveryByteBehindTheNewRoom) {
  // Small (malloc'ed) and mapped blocks, with some room in front already
  // (less than asked for) or none; the room asked for is more than a page.
  const struct {
    const char* what;
    int64_t size;
    int64_t dropped;
  } cases[] = {
      {"small, no room", 1000, 0},
      {"small, some room", 1000, 10},
      {"mapped, no room", MemoryStream::kLargeBlock + 5, 0},
      {"mapped, some room", MemoryStream::kLargeBlock + 5, 100},
  };
  constexpr int64_t kRoom = 70'000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto bytes = iota(static_cast<size_t>(c.size));
    MemoryStream s(bytes);
    s.dropFront(c.dropped);
    s.seek(7);
    s.extendFront(kRoom);
    EXPECT_EQ(s.size(), c.size - c.dropped + kRoom);
    EXPECT_EQ(s.position(), 7 + kRoom);
    EXPECT_TRUE(std::equal(bytes.begin() + c.dropped, bytes.end(), s.data() + kRoom));
    // The room is the stream's: it can be written and dropped again.
    std::fill(s.data(), s.data() + kRoom, uint8_t{0xAB});
    s.dropFront(kRoom);
    EXPECT_EQ(s.toVector(), std::vector<uint8_t>(bytes.begin() + c.dropped, bytes.end()));
    ASSERT_TRUE(s.reclaimFront(kRoom));
    EXPECT_EQ(s.data()[kRoom - 1], 0xAB);
  }
}

TEST(MemoryStream, ReadFromReadsStraightInOrFailsWithoutGrowing) {
  const auto path = std::filesystem::temp_directory_path() / "kadrix_read_from.bin";
  {
    FileStream f(path.string(), FileStream::Mode::Create);
    const auto bytes = iota(5000);
    f.write(bytes.data(), 5000);
  }
  FileStream f(path.string(), FileStream::Mode::Read);
  MemoryStream s;
  s.write("ab", 2);
  f.seek(100);
  s.readFrom(f, 4000);
  EXPECT_EQ(s.size(), 4002);
  EXPECT_EQ(s.position(), 4002);
  const auto all = iota(5000);
  EXPECT_TRUE(std::equal(all.begin() + 100, all.begin() + 4100, s.data() + 2));
  EXPECT_THROW(s.readFrom(f, 1000), EReadError);  // 900 left
  EXPECT_EQ(s.size(), 4002);
  std::filesystem::remove(path);
}

TEST(FileStream, RoundTripAndCopyBetweenKinds) {
  const auto path = std::filesystem::temp_directory_path() / "kadrix_stream_test.bin";
  {
    FileStream f(path.string(), FileStream::Mode::Create);
    MemoryStream src(iota(3 << 20));
    f.copyFrom(src, 0);
    EXPECT_EQ(f.size(), 3 << 20);
  }
  FileStream f(path.string(), FileStream::Mode::Read);
  MemoryStream back;
  back.copyFrom(f, 0);
  EXPECT_EQ(back.toVector(), iota(3 << 20));
  uint8_t b;
  EXPECT_THROW(f.readBuffer(&b, 1), EReadError);
  std::filesystem::remove(path);
}

TEST(FileStream, OpenAndCreateErrorsNameTheFileAndCause) {
  try {
    FileStream f("/nonexistent-dir/x.pak", FileStream::Mode::Read);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent-dir/x.pak"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("No such file"), std::string::npos);
  }
  EXPECT_THROW(FileStream("/nonexistent-dir/y.pak", FileStream::Mode::Create), EFCreateError);
}

}  // namespace
}  // namespace kadrix
