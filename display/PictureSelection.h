// SPDX-License-Identifier: GPL-3.0-or-later
// PictureSelection: which picture the window has selected, kept over a
// PackageModel in one QItemSelectionModel that every view of the package
// shares (the strip; a grid, the preview's browsing and the accessibility
// tree later).
//
// current() is the selected picture's number as the design counts it
// (CurrentIndex): 0 before anything was selected, and it may lie past the
// last picture (after a deletion near the end of the package, or an empty
// package shown from picture 1); every reader checks for that. While
// current() is a row of the model, the item selection's current index is that
// row and the only one selected; otherwise the item selection is empty.
// setCurrent() changes both. A view that moves the item selection's current
// index to a row (with the keyboard, say) changes current() with it and makes
// it the anchor. A reset of the model keeps the number and selects its row
// again when it is still a picture; rows inserted, removed or moved keep the
// item selection on its pictures, and the number follows the current row.
//
// currentChanged(number) is emitted whenever current() changes, from
// setCurrent or from a view. The window decides itself when it refreshes its
// details; the strip tells it.
//
// Several pictures at once: the item selection may hold more rows than the
// current one (Shift and Ctrl in a view). setCurrent() selects the one
// picture alone and makes it the anchor; extendTo() selects the pictures
// from the anchor to a number (Shift), toggle() adds or drops one (Ctrl) and
// makes it the anchor; both make that number current. select() sets the
// selected pictures and the current one outright (a command that moved
// them). selected() is what the commands act on: the selected pictures in
// package order, or the current one alone when no row is selected.
// selectionChanged() is emitted whenever the selected pictures may have
// changed.
#pragma once

// Qt
#include <QItemSelectionModel>
#include <QObject>

// Standard
#include <cstdint>
#include <vector>

namespace kadrix {

class PackageModel;

class PictureSelection : public QObject {
  Q_OBJECT

 public:
  explicit PictureSelection(PackageModel& model, QObject* parent = nullptr);

  int32_t current() const { return current_; }
  void setCurrent(int32_t number);

  // See above.
  std::vector<int32_t> selected() const;
  bool isSelected(int32_t number) const;
  void extendTo(int32_t number);
  void toggle(int32_t number);
  void select(const std::vector<int32_t>& numbers, int32_t current);

  // What views attach to (QAbstractItemView::setSelectionModel and alike).
  QItemSelectionModel& itemSelection() { return items_; }
  PackageModel& model() const { return model_; }

 signals:
  void currentChanged(int32_t number);
  void selectionChanged();

 private:
  // Puts current_'s row into the item selection (or empties it).
  void mirror();

  PackageModel& model_;
  QItemSelectionModel items_;
  // Sets the current number and the item selection's current row, keeping
  // the selected rows.
  void moveCurrent(int32_t number);

  int32_t current_ = 0;
  int32_t anchor_ = 0;
  bool mirroring_ = false;
};

}  // namespace kadrix
