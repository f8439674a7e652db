// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/PictureSelection.h"

// Standard
#include <algorithm>

// Local
#include "display/PackageModel.h"

namespace kadrix {

PictureSelection::PictureSelection(PackageModel& model, QObject* parent)
    : QObject(parent), model_(model), items_(&model) {
  // mirroring_ is true while this class moves items_ itself, so only a view's move changes
  // current_ and the anchor here; an invalid index, as after clear(), leaves the number as it was.
  QObject::connect(&items_, &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
    if (mirroring_ || !index.isValid()) return;
    const int32_t number = PackageModel::pictureNumber(index);
    // A view's own move (a click, a key) is where Shift selects from next.
    anchor_ = number;
    if (number == current_) return;
    current_ = number;
    emit currentChanged(current_);
  });
  QObject::connect(&items_, &QItemSelectionModel::selectionChanged, this, [this] {
    // Own changes emit selectionChanged themselves once done, not once per step.
    if (!mirroring_) emit selectionChanged();
  });
  // QItemSelectionModel forgets everything on a reset; the number stays.
  QObject::connect(&model_, &QAbstractItemModel::modelReset, this, [this] { mirror(); });
  // Rows in, out or moved: the item selection follows its pictures, and the
  // number follows its row; a row gone leaves the number where it was.
  const auto follow = [this] {
    const QModelIndex index = items_.currentIndex();
    // No current row after the change: mirror selects current_'s row again, or empties the
    // selection when it is no row.
    if (!index.isValid()) return mirror();
    // The number follows the row: inserting two pictures before current 5 moves its row from 4 to
    // 6, so current_ becomes 7.
    const int32_t number = PackageModel::pictureNumber(index);
    anchor_ = number;
    if (number == current_) return;
    current_ = number;
    emit currentChanged(current_);
  };
  QObject::connect(&model_, &QAbstractItemModel::rowsInserted, this, follow);
  QObject::connect(&model_, &QAbstractItemModel::rowsRemoved, this, follow);
  QObject::connect(&model_, &QAbstractItemModel::rowsMoved, this, follow);
  QObject::connect(&model_, &QAbstractItemModel::layoutChanged, this, follow);
}

void PictureSelection::setCurrent(int32_t number) {
  const bool changed = number != current_;
  current_ = number;
  anchor_ = number;
  mirror();
  // selectionChanged always, since the selection collapses to one row; currentChanged only when
  // the number differs.
  emit selectionChanged();
  if (changed) emit currentChanged(current_);
}

std::vector<int32_t> PictureSelection::selected() const {
  std::vector<int32_t> numbers;
  for (const QModelIndex& index : items_.selectedIndexes()) {
    const int32_t n = PackageModel::pictureNumber(index);
    // Numbers are limited to the model's rows, then sorted and made unique below, giving package
    // order with each picture once.
    if (n >= 1 && n <= model_.rowCount()) numbers.push_back(n);
  }
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  // An empty selection means current_ alone, when it is still a picture.
  if (numbers.empty() && current_ >= 1 && current_ <= model_.rowCount()) numbers.push_back(current_);
  return numbers;
}

bool PictureSelection::isSelected(int32_t number) const {
  const QModelIndex index = model_.rowOf(number);
  return index.isValid() && items_.isSelected(index);
}

void PictureSelection::moveCurrent(int32_t number) {
  const bool changed = number != current_;
  current_ = number;
  mirroring_ = true;
  // NoUpdate moves the current row without touching the selected rows.
  items_.setCurrentIndex(model_.rowOf(number), QItemSelectionModel::NoUpdate);
  mirroring_ = false;
  if (changed) emit currentChanged(current_);
}

void PictureSelection::extendTo(int32_t number) {
  if (!model_.rowOf(number).isValid()) return;
  // An anchor that is no row starts the range at number itself: anchor 3 with number 7 selects 3
  // to 7, number 1 selects 1 to 3.
  if (!model_.rowOf(anchor_).isValid()) anchor_ = number;
  mirroring_ = true;
  items_.select(
      QItemSelection(model_.rowOf(std::min(anchor_, number)), model_.rowOf(std::max(anchor_, number))),
      QItemSelectionModel::ClearAndSelect);
  mirroring_ = false;
  emit selectionChanged();
  moveCurrent(number);
}

void PictureSelection::toggle(int32_t number) {
  const QModelIndex index = model_.rowOf(number);
  if (!index.isValid()) return;
  mirroring_ = true;
  // The picture the selection was of alone becomes one of several.
  if (items_.selectedIndexes().isEmpty() && model_.rowOf(current_).isValid()) {
    items_.select(model_.rowOf(current_), QItemSelectionModel::Select);
  }
  items_.select(index, QItemSelectionModel::Toggle);
  mirroring_ = false;
  anchor_ = number;
  emit selectionChanged();
  moveCurrent(number);
}

void PictureSelection::select(const std::vector<int32_t>& numbers, int32_t current) {
  mirroring_ = true;
  QItemSelection rows;
  for (const int32_t n : numbers) {
    const QModelIndex index = model_.rowOf(n);
    if (index.isValid()) rows.select(index, index);
  }
  items_.select(rows, QItemSelectionModel::ClearAndSelect);
  mirroring_ = false;
  // The anchor and current_ take current even when it is no row, as setCurrent would.
  anchor_ = current;
  emit selectionChanged();
  moveCurrent(current);
}

void PictureSelection::mirror() {
  mirroring_ = true;
  const QModelIndex index = model_.rowOf(current_);
  if (index.isValid()) {
    // Only when the row is not already current and selected, so a no-op mirror emits no signals
    // from items_.
    if (items_.currentIndex() != index || !items_.isSelected(index)) {
      items_.setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }
  } else {
    items_.clear();
  }
  mirroring_ = false;
}

}  // namespace kadrix
