// SPDX-License-Identifier: GPL-3.0-or-later
// PackageUndo: the changes of a package the window can undo, as commands of
// Qt's undo stack ("Cofnij" Alt+Backspace, "Ponów" Ctrl+Y).
//
// Each command is pushed once its change is done (the first redo does
// nothing) and keeps what its two directions need, no more:
//   - pictures in or out (add, insert, delete): their records and bytes,
//     copied, and their numbers in the package that holds them;
//   - a new order (move, sort): the order, undone by its inverse;
//   - new names (rename): the old and the new name bytes;
//   - new contents (rotate): the old and the new record and bytes.
// Undone or redone, a command leaves the pictures it touched selected and
// shown (PackageView::selectPictures).
#pragma once

// Qt
#include <QUndoCommand>

// Standard
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Local
#include "store/TImageRecord.h"

namespace kadrix {

class PackageStore;
class PackageView;

// A picture as the undo keeps it: its number, its record and its bytes. The
// bytes may be a protected package's: they are overwritten when the step
// goes (the undo forgotten, a step dropped for a new change).
struct KeptPicture {
  KeptPicture(int32_t n, const TImageRecord& r, std::vector<uint8_t> b)
      : number(n), record(r), bytes(std::move(b)) {}
  KeptPicture(KeptPicture&&) noexcept = default;
  KeptPicture& operator=(KeptPicture&& other) noexcept;
  KeptPicture(const KeptPicture&) = delete;
  KeptPicture& operator=(const KeptPicture&) = delete;
  ~KeptPicture();

  int32_t number = 0;
  TImageRecord record;
  std::vector<uint8_t> bytes;
};

// The pictures numbered in store, copied.
std::vector<KeptPicture> keepPictures(const PackageStore& store, const std::vector<int32_t>& numbers);

class PackageUndoCommand : public QUndoCommand {
 public:
  PackageUndoCommand(const QString& text, PackageView& view);
  void undo() override;
  void redo() override;

 protected:
  // Does the change (forward) or takes it back; returns the pictures to
  // select afterwards, the first one current.
  virtual std::vector<int32_t> apply(PackageStore& store, bool forward) = 0;

 private:
  PackageView& view_;
  bool done_ = true;  // pushed after the change was made
};

class PicturesInOut : public PackageUndoCommand {
 public:
  // pictures were inserted (added) or removed (deleted): numbers ascending,
  // as they are in the package that holds them.
  PicturesInOut(const QString& text, PackageView& view, std::vector<KeptPicture> pictures, bool inserted);

 protected:
  std::vector<int32_t> apply(PackageStore& store, bool forward) override;

 private:
  std::vector<KeptPicture> pictures_;
  bool inserted_;
};

class PicturesReordered : public PackageUndoCommand {
 public:
  PicturesReordered(const QString& text, PackageView& view, std::vector<int32_t> order,
                    std::vector<int32_t> selectedBefore);

 protected:
  std::vector<int32_t> apply(PackageStore& store, bool forward) override;

 private:
  std::vector<int32_t> order_;
  std::vector<int32_t> selectedBefore_;
};

class PicturesReplaced : public PackageUndoCommand {
 public:
  // before and after: the same numbers, ascending.
  PicturesReplaced(const QString& text, PackageView& view, std::vector<KeptPicture> before,
                   std::vector<KeptPicture> after);

 protected:
  std::vector<int32_t> apply(PackageStore& store, bool forward) override;

 private:
  std::vector<KeptPicture> before_, after_;
};

class PictureRenamed : public PackageUndoCommand {
 public:
  PictureRenamed(const QString& text, PackageView& view, int32_t number, std::string before,
                 std::string after);

 protected:
  std::vector<int32_t> apply(PackageStore& store, bool forward) override;

 private:
  int32_t number_;
  std::string before_, after_;
};

}  // namespace kadrix
