// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/PictureOrder.h"

// Qt
#include <QCollator>

// Standard
#include <algorithm>
#include <numeric>

namespace kadrix {

// order starts as 1..count, and chosen is indexed by picture number (index 0 unused). Numbers
// outside 1..count are ignored, and a count of zero or less gives an empty order.
std::vector<int32_t> orderMovingOnePlace(int32_t count, const std::vector<int32_t>& selected, int step) {
  std::vector<int32_t> order(size_t(std::max(count, 0)));
  std::iota(order.begin(), order.end(), 1);
  std::vector<bool> chosen(order.size() + 1, false);
  for (const int32_t n : selected) {
    if (n >= 1 && n <= count) chosen[size_t(n)] = true;
  }
  const auto swapWith = [&](size_t p, size_t q) {
    if (chosen[size_t(order[p])] && !chosen[size_t(order[q])]) std::swap(order[p], order[q]);
  };
  // Scanning left to right lets the unselected picture bubble past a whole run. For example, count
  // 4, selected {2,3}, step -1 gives 2,3,1,4. A selected picture already first has no unselected
  // neighbour and stays.
  if (step < 0) {
    for (size_t p = 1; p < order.size(); ++p) swapWith(p, p - 1);
  } else {
    // Scanning from the end does the same to the right: count 4, selected {2,3}, step +1 gives
    // 1,4,2,3.
    for (size_t p = order.size(); p-- > 1;) swapWith(p - 1, p);
  }
  return order;
}

std::vector<int32_t> orderMovingBefore(int32_t count, const std::vector<int32_t>& selected, int32_t before) {
  std::vector<bool> chosen(size_t(std::max(count, 0)) + 1, false);
  for (const int32_t n : selected) {
    if (n >= 1 && n <= count) chosen[size_t(n)] = true;
  }
  std::vector<int32_t> order;
  order.reserve(chosen.size());
  const auto putChosen = [&] {
    for (int32_t n = 1; n <= count; ++n) {
      if (chosen[size_t(n)]) order.push_back(n);
    }
  };
  // Unselected pictures keep their order, and the selected block goes in just before the first
  // unselected number at or after before. For example, count 5, selected {2,4}, before 4 gives
  // 1,3,2,4,5.
  bool put = false;
  for (int32_t n = 1; n <= count; ++n) {
    if (chosen[size_t(n)]) continue;
    if (!put && n >= before) {
      putChosen();
      put = true;
    }
    order.push_back(n);
  }
  // When no unselected picture lies at or after before (such as before = count + 1), the block
  // goes at the end.
  if (!put) putChosen();
  return order;
}

std::vector<int32_t> orderByName(std::span<const TImageRecord> records) {
  std::vector<int32_t> order(records.size());
  std::iota(order.begin(), order.end(), 1);
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::vector<QString> names;
  names.reserve(records.size());
  for (const TImageRecord& r : records) names.push_back(r.nameText());
  // Numbers index names at number - 1. stable_sort keeps equal names in their earlier order.
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    return collator.compare(names[size_t(a - 1)], names[size_t(b - 1)]) < 0;
  });
  return order;
}

std::vector<int32_t> placesAfter(const std::vector<int32_t>& order) {
  // places inverts order: order 2,3,1 gives places[1]=3, places[2]=1 and places[3]=2.
  std::vector<int32_t> places(order.size() + 1, 0);
  for (size_t k = 0; k < order.size(); ++k) places[size_t(order[k])] = int32_t(k) + 1;
  return places;
}

}  // namespace kadrix
