// SPDX-License-Identifier: GPL-3.0-or-later
// Long differential run of the encoder against its reference, kept out of the
// test suite: compresses the inputs of seeds first .. first + count - 1 with
// both and stops at the first difference, writing that input to
// encoder_mismatch_<seed>.bin. Run it by hand (under nice) after any change to
// the encoder:
//   encoder_differential <first seed> <count>
#include "container/QuavStreamRoutines.h"
#include "platform/MemoryStream.h"
#include "support/EncoderInputs.h"
#include "support/ReferenceLhEncoder.h"
#include "support/TestBytes.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <first seed> <count>\n", argv[0]);
    return 2;
  }
  const uint64_t first = std::strtoull(argv[1], nullptr, 10);
  const uint64_t count = std::strtoull(argv[2], nullptr, 10);
  uint64_t bytes = 0;
  for (uint64_t seed = first; seed < first + count; ++seed) {
    const auto input = kadrix::test::encoderInput(seed);
    kadrix::MemoryStream a(input), b(input), fast, reference;
    kadrix::QuavStreamRoutines::CompressStream(a, fast);
    kadrix::test::referenceCompressStream(b, reference);
    bytes += input.size();
    if (fast.toVector() != reference.toVector()) {
      const std::string name = "encoder_mismatch_" + std::to_string(seed) + ".bin";
      kadrix::test::writeFile(name, input);
      std::printf("seed %llu (%zu bytes): outputs differ, input written to %s\n",
                  static_cast<unsigned long long>(seed), input.size(), name.c_str());
      return 1;
    }
    if ((seed - first + 1) % 250000 == 0)
      std::printf("%llu inputs, %llu bytes: identical\n", static_cast<unsigned long long>(seed - first + 1),
                  static_cast<unsigned long long>(bytes));
  }
  std::printf("%llu inputs (seeds %llu..%llu), %llu bytes: identical\n",
              static_cast<unsigned long long>(count), static_cast<unsigned long long>(first),
              static_cast<unsigned long long>(first + count - 1), static_cast<unsigned long long>(bytes));
  return 0;
}
