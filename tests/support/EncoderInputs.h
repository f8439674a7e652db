// SPDX-License-Identifier: GPL-3.0-or-later
// Inputs for comparing the encoder with its reference: each seed gives one
// input of a shape that exercises a part of the encoder (small alphabets with
// many equally long matches, runs, repeats at distances around the window size,
// sizes around the slide points and the block buffer's limit, matches running
// into the end of the input). The same seed gives the same bytes everywhere.
#pragma once

#include <cstdint>
#include <vector>

namespace kadrix::test {

// Most seeds give inputs of up to a few hundred bytes; one seed in 256 gives a
// large one (several kilobytes up to about 70 KB).
std::vector<uint8_t> encoderInput(uint64_t seed);

}  // namespace kadrix::test
