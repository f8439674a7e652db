// SPDX-License-Identifier: GPL-3.0-or-later
#include "container/LhFormat.h"

namespace kadrix::lh {

void makeCanonicalCodes(int symbolCount, const uint8_t* lengths, uint16_t* codes) {
  unsigned count[kMaxCodeLength + 1] = {};
  // Lengths above kMaxCodeLength are left out of the counts and get code 0 below.
  for (int i = 0; i < symbolCount; ++i)
    if (lengths[i] <= kMaxCodeLength) ++count[lengths[i]];
  unsigned next[kMaxCodeLength + 2] = {};
  next[1] = 0;
  // Lengths {2,1,3,3} give counts 1,1,2, so next[2] = (0+1)<<1 = 2 and next[3] = (2+1)<<1 = 6:
  // symbol 1 gets 0, symbol 0 gets 10, symbols 2 and 3 get 110 and 111.
  for (int len = 1; len <= kMaxCodeLength; ++len) next[len + 1] = (next[len] + count[len]) << 1;
  for (int i = 0; i < symbolCount; ++i) {
    const int len = lengths[i];
    codes[i] = (len > 0 && len <= kMaxCodeLength) ? static_cast<uint16_t>(next[len]++) : 0;
  }
}

}  // namespace kadrix::lh
