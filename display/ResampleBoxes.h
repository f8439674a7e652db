// SPDX-License-Identifier: GPL-3.0-or-later
// ResampleBoxes: which source pixels each thumbnail pixel averages, shared by
// the whole-bitmap resampler (Thumbnails.cpp) and the band fitting
// (BandThumbnail.cpp), so that both take exactly the same boxes. (The grid's
// thumbnails from a reduced decode take tilingBoxEnds instead.)
//
// Along one direction, target index i covers the source indices from
// nearest(i * step) to nearest(i * step + step), both ends included (the end
// is the start plus the step in double precision, not (i + 1) * step),
// nearest rounding half to even, each end limited to last. The starts and the
// ends never decrease with i, and every box holds at least one index.
// Internal to display/.
#pragma once

// Standard
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kadrix::boxes {

// Nearest integer, halfway going to the even one (the default rounding mode),
// limited to last.
inline int64_t nearestLimited(double t, int64_t last) {
  const auto v = static_cast<int64_t>(std::nearbyint(t));
  return std::min(v, last);
}

// Box ends for each target index: from[i] = nearest(i * step), to[i] =
// nearest(i * step + step), both limited to last.
inline void boxEnds(int32_t targetLength, double step, int64_t last, std::vector<int64_t>& from,
                    std::vector<int64_t>& to) {
  from.resize(static_cast<size_t>(targetLength));
  to.resize(static_cast<size_t>(targetLength));
  for (int32_t i = 0; i < targetLength; ++i) {
    double t = static_cast<double>(i) * step;
    from[i] = nearestLimited(t, last);
    t = t + step;
    to[i] = nearestLimited(t, last);
  }
}

// The boxes without their far end: box i from nearest(i * step) up to the
// start of box i + 1, the last one up to last, each still holding at least
// its first index; with a step of at least 1 they tile the indices. For
// pixels of the decoder's reduced scale, each standing for a block of the
// picture: there the shared ends would move the picture by half a block.
inline void tilingBoxEnds(int32_t targetLength, double step, int64_t last, std::vector<int64_t>& from,
                          std::vector<int64_t>& to) {
  boxEnds(targetLength, step, last, from, to);
  for (int32_t i = 0; i < targetLength; ++i) {
    const int64_t end = i + 1 < targetLength ? from[i + 1] - 1 : last;
    to[i] = std::max(from[i], end);
  }
}

}  // namespace kadrix::boxes
