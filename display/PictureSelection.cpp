// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/PictureSelection.h"

// Local
#include "display/PackageModel.h"

namespace kadrix {

PictureSelection::PictureSelection(PackageModel& model, QObject* parent)
    : QObject(parent), model_(model), items_(&model) {
  QObject::connect(&items_, &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
    if (mirroring_ || !index.isValid()) return;
    const int32_t number = PackageModel::pictureNumber(index);
    if (number == current_) return;
    current_ = number;
    emit currentChanged(current_);
  });
  // QItemSelectionModel forgets everything on a reset; the number stays.
  QObject::connect(&model_, &QAbstractItemModel::modelReset, this, [this] { mirror(); });
}

void PictureSelection::setCurrent(int32_t number) {
  const bool changed = number != current_;
  current_ = number;
  mirror();
  if (changed) emit currentChanged(current_);
}

void PictureSelection::mirror() {
  mirroring_ = true;
  const QModelIndex index = model_.rowOf(current_);
  if (index.isValid()) {
    if (items_.currentIndex() != index || !items_.isSelected(index)) {
      items_.setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }
  } else {
    items_.clear();
  }
  mirroring_ = false;
}

}  // namespace kadrix
