#include "platform/Exceptions.h"
#include "platform/FileStream.h"
#include "platform/MemoryStream.h"

#include <gtest/gtest.h>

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
