// SPDX-License-Identifier: GPL-3.0-or-later
// The encoder writes exactly what it wrote before its speed-up: the stored
// corpus byte for byte, and the reference copy of the old encoder on a share
// of the generated inputs that tests/differential runs by the million.
#include "TestPaths.h"
#include "container/QuavStreamRoutines.h"
#include "platform/MemoryStream.h"
#include "support/EncoderInputs.h"
#include "support/ReferenceLhEncoder.h"
#include "support/TestBytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kadrix {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes compress(const Bytes& in) {
  MemoryStream src(in), dst;
  QuavStreamRoutines::CompressStream(src, dst);
  return dst.toVector();
}

Bytes compressWithReference(const Bytes& in) {
  MemoryStream src(in), dst;
  test::referenceCompressStream(src, dst);
  return dst.toVector();
}

TEST(EncoderIdentity, StoredCorpusCompressesToTheStoredBytes) {
  const std::filesystem::path dir = std::filesystem::path(KADRIX_TEST_DATA_DIR) / "encoder";
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".in") continue;
    auto expectedPath = entry.path();
    expectedPath.replace_extension(".lh");
    const Bytes input = test::readFile(entry.path().string());
    const Bytes expected = test::readFile(expectedPath.string());
    const std::string name = entry.path().stem().string();
    EXPECT_EQ(compress(input), expected) << name;
    EXPECT_EQ(compressWithReference(input), expected) << name << ": the reference copy has changed";
    ++checked;
  }
  EXPECT_GE(checked, 8);
}

TEST(EncoderIdentity, MatchesTheReferenceOnGeneratedInputs) {
  for (uint64_t seed = 0; seed < 4000; ++seed) {
    const Bytes input = test::encoderInput(seed);
    ASSERT_EQ(compress(input), compressWithReference(input))
        << "seed " << seed << ", " << input.size() << " bytes";
  }
}

}  // namespace
}  // namespace kadrix
