// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PackageUndo.h"

// Standard
#include <algorithm>

// Local
#include "app/PackageView.h"
#include "store/PackageStore.h"
#include "store/PictureOrder.h"

namespace kadrix {

// Wipes the bytes this picture held before it takes the other's, so the replaced bytes of a
// protected package do not stay in freed memory.
KeptPicture& KeptPicture::operator=(KeptPicture&& other) noexcept {
  if (this != &other) {
    if (!bytes.empty()) ::explicit_bzero(bytes.data(), bytes.size());
    number = other.number;
    record = other.record;
    bytes = std::move(other.bytes);
  }
  return *this;
}

// This is the same wipe as in the assignment. It runs when a step leaves the undo stack or the
// stack itself goes.
KeptPicture::~KeptPicture() {
  if (!bytes.empty()) ::explicit_bzero(bytes.data(), bytes.size());
}

// Copies each numbered picture's record and bytes, in the order of numbers, so the step keeps them
// after the store changes or drops them.
std::vector<KeptPicture> keepPictures(const PackageStore& store, const std::vector<int32_t>& numbers) {
  std::vector<KeptPicture> kept;
  kept.reserve(numbers.size());
  for (const int32_t n : numbers) {
    const StoredBytes bytes = store.pictureBytes(n);
    kept.emplace_back(n, *store.picture(n), std::vector<uint8_t>(bytes.begin(), bytes.end()));
  }
  return kept;
}

PackageUndoCommand::PackageUndoCommand(const QString& text, PackageView& view)
    : QUndoCommand(text), view_(view) {}

// Qt's stack calls redo when the command is pushed, and the change is already done by then. So
// that first call only clears done_, and every later redo applies the change again. With nothing
// to show, picture 1 becomes current.
void PackageUndoCommand::redo() {
  if (done_) {
    done_ = false;
    return;
  }
  const std::vector<int32_t> shown = apply(view_.store(), true);
  view_.selectPictures(shown, shown.empty() ? 1 : shown.front());
}

void PackageUndoCommand::undo() {
  const std::vector<int32_t> shown = apply(view_.store(), false);
  view_.selectPictures(shown, shown.empty() ? 1 : shown.front());
}

PicturesInOut::PicturesInOut(const QString& text, PackageView& view, std::vector<KeptPicture> pictures,
                             bool inserted)
    : PackageUndoCommand(text, view), pictures_(std::move(pictures)), inserted_(inserted) {}

std::vector<int32_t> PicturesInOut::apply(PackageStore& store, bool forward) {
  std::vector<int32_t> numbers;
  for (const KeptPicture& p : pictures_) numbers.push_back(p.number);
  // forward equals inserted_ for a redone insert and for an undone delete, and both put the kept
  // pictures back. Going in ascending order puts each lower number in place before a higher one
  // that counts it.
  if (forward == inserted_) {
    // In, from the lowest number up: each goes where it was.
    for (const KeptPicture& p : pictures_) store.insertPicture(p.number, p.record, p.bytes);
    return numbers;
  }
  // Out, from the highest down; the neighbour of the first is selected.
  for (auto p = pictures_.rbegin(); p != pictures_.rend(); ++p) store.deletePicture(p->number);
  if (store.count() == 0) return {};
  // Example: deleting 4 and 5 of five pictures leaves three, so the selection is min(4, 3) = 3,
  // the new last picture.
  return {std::min(numbers.front(), store.count())};
}

PicturesReordered::PicturesReordered(const QString& text, PackageView& view, std::vector<int32_t> order,
                                     std::vector<int32_t> selectedBefore)
    : PackageUndoCommand(text, view), order_(std::move(order)), selectedBefore_(std::move(selectedBefore)) {}

std::vector<int32_t> PicturesReordered::apply(PackageStore& store, bool forward) {
  // places is read by old picture number, from index 1.
  const std::vector<int32_t> places = placesAfter(order_);
  if (forward) {
    store.reorderPictures(order_);
    std::vector<int32_t> selected;
    for (const int32_t n : selectedBefore_) selected.push_back(places[size_t(n)]);
    // Sorted so the selection comes out in package order, whatever order selectedBefore_ had.
    std::sort(selected.begin(), selected.end());
    return selected;
  }
  // The inverse order: the picture now at places[n] goes back to n.
  std::vector<int32_t> back(order_.size());
  // back is indexed from 0 while places is read from 1, so slot n-1 takes places[n].
  for (size_t n = 1; n < places.size(); ++n) back[size_t(n - 1)] = places[n];
  store.reorderPictures(back);
  return selectedBefore_;
}

PicturesReplaced::PicturesReplaced(const QString& text, PackageView& view, std::vector<KeptPicture> before,
                                   std::vector<KeptPicture> after)
    : PackageUndoCommand(text, view), before_(std::move(before)), after_(std::move(after)) {}

std::vector<int32_t> PicturesReplaced::apply(PackageStore& store, bool forward) {
  std::vector<int32_t> numbers;
  // The whole side is written back in ascending order. Both sides hold the same numbers, so either
  // direction selects the same pictures.
  for (const KeptPicture& p : forward ? after_ : before_) {
    store.replacePicture(p.number, p.record, p.bytes);
    numbers.push_back(p.number);
  }
  return numbers;
}

PictureRenamed::PictureRenamed(const QString& text, PackageView& view, int32_t number, std::string before,
                               std::string after)
    : PackageUndoCommand(text, view), number_(number), before_(std::move(before)), after_(std::move(after)) {}

std::vector<int32_t> PictureRenamed::apply(PackageStore& store, bool forward) {
  store.renamePicture(number_, forward ? after_ : before_);
  return {number_};
}

}  // namespace kadrix
