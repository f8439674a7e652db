// SPDX-License-Identifier: GPL-3.0-or-later
// PictureOrder: new orders of a package's pictures, as PackageStore's
// reorderPictures takes them (order[k] is the number of the picture that
// becomes picture k + 1).
#pragma once

// Standard
#include <cstdint>
#include <span>
#include <vector>

// Local
#include "store/TImageRecord.h"

namespace kadrix {

// The order of count pictures with the pictures selected (numbers in
// 1..count, ascending) moved one place left (step -1) or right (+1). Each
// selected picture changes places with the unselected neighbour on that side;
// a run of selected pictures moves as one, and one already at the end stays.
std::vector<int32_t> orderMovingOnePlace(int32_t count, const std::vector<int32_t>& selected, int step);

// The order of count pictures with the pictures selected (numbers in
// 1..count, ascending) taken out and put, together and in their order, just
// before picture before (count + 1: at the end). When before is one of them,
// they go before the first picture after it that is not.
std::vector<int32_t> orderMovingBefore(int32_t count, const std::vector<int32_t>& selected, int32_t before);

// The order of records (pictures 1..N) by name as a person reads a list: by
// the user's locale, without regard to case; equal names keep their order.
std::vector<int32_t> orderByName(std::span<const TImageRecord> records);

// Where each picture went: result[n] is the new number of old picture n
// (result[0] unused).
std::vector<int32_t> placesAfter(const std::vector<int32_t>& order);

}  // namespace kadrix
