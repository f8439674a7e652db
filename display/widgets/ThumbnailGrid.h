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
// device pixel ratio (cellBox), decoded at libjpeg's reduced scale
// (ThumbnailKind::Scaled: many large pictures at once cost a fraction of
// their full decodes), when the model has it in memory, the blank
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
//
// The mouse, as on the strip: a click selects a picture alone, Shift+click
// selects from the anchor to it, Ctrl+click adds it or drops it. A press on
// a picture of several selected keeps them selected; released without
// moving, it selects that picture alone.
//
// Dragging: a press on a selected picture and a move of the mouse drag the
// selected pictures. Over the grid a line between the cells shows where
// they would go: before the cell under the mouse, or after the last one
// when past it. Dropped, the owner is asked to move them there (onMove, with
// the pictures in package order and the number they go before, count + 1
// for the end); Escape ends the drag with nothing moved. The drag carries
// kPictureOrderType: this process, a token of this grid and of the model's
// rows (counted from the model's own announcements: a reset, rows inserted,
// removed or moved, a new layout), then the pictures' numbers. The grid takes
// no other drop: a drag from another window, another copy of the program or
// another program, or one begun before the rows changed, goes on to the
// window (files dropped are added there).
#pragma once

// Qt
#include <QByteArray>
#include <QListView>

// Standard
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// Local
#include "display/Thumbnails.h"
#include "display/widgets/ViewHooks.h"

class QMimeData;
class QTimer;

namespace kadrix {

class PackageModel;
class PictureSelection;

class ThumbnailGrid : public QListView, public ViewHooks {
 public:
  using MoveHandler = std::function<void(const std::vector<int32_t>& pictures, int32_t before)>;

  static constexpr int kMinSize = 96;
  static constexpr int kMaxSize = 512;
  static constexpr int kSizeStep = 32;
  static constexpr int kSettleMs = 80;
  static constexpr const char* kPictureOrderType = "application/x-kadrix-picture-order";

  ThumbnailGrid(PackageModel& model, PictureSelection& selection, QWidget* parent);

  void setOnSizeChanged(std::function<void(int)> handler) { onSizeChanged_ = std::move(handler); }
  void setOnMove(MoveHandler handler) { onMove_ = std::move(handler); }

  // The width of a thumbnail's cell in window pixels, kept within
  // kMinSize..kMaxSize.
  int thumbnailSize() const { return size_; }
  void setThumbnailSize(int size);
  // The cell the thumbnails are made for, of the Scaled kind.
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

  // What a drag of pictures from this grid carries (kPictureOrderType).
  QMimeData* pictureDragData(const std::vector<int32_t>& pictures);
  // The picture a drop at pos (in the viewport) puts the pictures before:
  // the one under it, or the next one in reading order when pos is between
  // cells; count + 1 past the last one.
  int32_t dropTarget(QPoint pos) const;
  // Where the drop line stands now: before that picture (count + 1: after
  // the last), 0 while nothing is dragged over the grid.
  int32_t dropLine() const { return dropLine_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void scheduleLoad();
  void resizeCells();
  // The first line of pictureDragData: who dragged, and from what state.
  QByteArray dragHeader();
  // The pictures a drag from this grid carries; nothing when data is not
  // one (or no longer fits the package).
  std::optional<std::vector<int32_t>> draggedPictures(const QMimeData* data);
  void startPictureDrag();
  void setDropLine(int32_t before);

  PackageModel& model_;
  PictureSelection& selection_;
  int size_ = CellWidth;
  int wheelRest_ = 0;
  bool preload_ = true;
  QTimer* settle_;
  std::function<void(int)> onSizeChanged_;
  MoveHandler onMove_;
  // This grid's drags, told apart from every other window's, and the rows
  // they were begun over (raised at each change of the model's rows).
  quint64 dragToken_;
  quint64 rowsState_ = 0;
  // A press that may begin a drag: where, on what, and whether it kept
  // several pictures selected (a release without a drag selects it alone).
  QPoint pressAt_;
  QPersistentModelIndex pressed_;
  bool keptSeveral_ = false;
  int32_t dropLine_ = 0;
};

}  // namespace kadrix
