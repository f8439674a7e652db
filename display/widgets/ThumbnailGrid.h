// SPDX-License-Identifier: GPL-3.0-or-later
// ThumbnailGrid: every thumbnail of the package at once, in rows that fill
// the window's width -- the other view of the package beside the strip. It
// reads the same PackageModel and shares the one PictureSelection (its
// selection model is the selection's item selection), so whatever one view
// selects the other shows selected.
//
// The cells are thumbnailSize() pixels wide and three quarters of that high
// (kMinSize..kMaxSize, the strip's 160 x 120 unless changed), each with the
// picture's number and name under it. Ctrl+wheel over the grid, Ctrl++ and
// Ctrl+- change the size by kSizeStep; whoever keeps the size is told
// (onSizeChanged).
//
// Thumbnails: a cell shows the thumbnail made for its cell at the screen's
// device pixel ratio (cellBox) when the model has it in memory, the blank
// cell otherwise, the damaged cell for a damaged picture. Nothing is decoded
// while the view moves: once it has kept still for kSettleMs (after a
// scroll, a resize, a change of size or of the package), the pictures in
// sight are decoded (PackageModel::loadThumbnails, in parallel where it
// can), then the screens before and after them are preloaded in the
// background unless the preload is off. A damaged picture is told to the
// owner (onDamaged) as the strip tells it.
//
// Keyboard, as on the strip: the arrows, Home, End, PgUp and PgDn move the
// selection; Enter asks the owner for the preview, Delete for the delete
// command; a double click previews too. The popup menu comes on a right
// click. Every handler reached from an event runs through the owner's guard.
#pragma once

// Qt
#include <QListView>

// Standard
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

// Local
#include "display/Thumbnails.h"

class QTimer;

namespace kadrix {

class PackageModel;
class PictureSelection;

class ThumbnailGrid : public QListView {
 public:
  using Guard = std::function<void(const std::function<void()>&)>;
  using DamagedHandler = std::function<void(int32_t n, const std::exception_ptr& error)>;

  static constexpr int kMinSize = 96;
  static constexpr int kMaxSize = 512;
  static constexpr int kSizeStep = 32;
  static constexpr int kSettleMs = 80;

  ThumbnailGrid(PackageModel& model, PictureSelection& selection, QWidget* parent);

  void setGuard(Guard guard) { guard_ = std::move(guard); }
  void setOnSelectionChanged(std::function<void()> handler) { onSelectionChanged_ = std::move(handler); }
  void setOnPopup(std::function<void(QPoint)> handler) { onPopup_ = std::move(handler); }
  void setOnPreview(std::function<void()> handler) { onPreview_ = std::move(handler); }
  void setOnDelete(std::function<void()> handler) { onDelete_ = std::move(handler); }
  void setOnDamaged(DamagedHandler handler) { onDamaged_ = std::move(handler); }
  void setOnSizeChanged(std::function<void(int)> handler) { onSizeChanged_ = std::move(handler); }

  // The width of a thumbnail's cell in window pixels, kept within
  // kMinSize..kMaxSize.
  int thumbnailSize() const { return size_; }
  void setThumbnailSize(int size);
  // The cell the thumbnails are made for.
  ThumbnailBox cellBox() const;
  // Whether the screens next to the one in sight are preloaded (on unless
  // turned off, e.g. by a count of decodes).
  void setPreload(bool on) { preload_ = on; }

  // The pictures in sight now, first..last (first > last when none).
  std::pair<int32_t, int32_t> picturesInSight() const;
  // Decodes the pictures in sight now (and preloads around them), without
  // waiting for the view to keep still.
  void loadInSight();
  // Whether a decode of the pictures in sight is waiting for the view to
  // keep still.
  bool loadPending() const;

  PackageModel& packageModel() const { return model_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  void guarded(const std::function<void()>& action);
  void scheduleLoad();
  void resizeCells();

  PackageModel& model_;
  PictureSelection& selection_;
  int size_ = CellWidth;
  int wheelRest_ = 0;
  bool preload_ = true;
  QTimer* settle_;
  Guard guard_;
  std::function<void()> onSelectionChanged_;
  std::function<void(QPoint)> onPopup_;
  std::function<void()> onPreview_;
  std::function<void()> onDelete_;
  DamagedHandler onDamaged_;
  std::function<void(int)> onSizeChanged_;
};

}  // namespace kadrix
