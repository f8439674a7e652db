// SPDX-License-Identifier: GPL-3.0-or-later
// ViewHooks: what the window gives each view of the package's thumbnails
// (the strip and the grid) to call back, and the keys both views hand to it.
//
// The guard: every handler reached from an event runs through it (the
// window's, which reports errors); without one the handler runs as it is.
// The owner is told after a change of the selection, asked for the popup
// menu at a point of the screen, for the preview (Enter) and the delete
// command (Delete), and told of a picture that cannot be shown (its number
// and error). A view calls only what was set.
#pragma once

// Qt
#include <QPoint>

// Standard
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

class QKeyEvent;

namespace kadrix {

class ViewHooks {
 public:
  using Guard = std::function<void(const std::function<void()>&)>;
  using DamagedHandler = std::function<void(int32_t n, const std::exception_ptr& error)>;

  void setGuard(Guard guard) { guard_ = std::move(guard); }
  void setOnSelectionChanged(std::function<void()> handler) { onSelectionChanged_ = std::move(handler); }
  void setOnPopup(std::function<void(QPoint)> handler) { onPopup_ = std::move(handler); }
  void setOnPreview(std::function<void()> handler) { onPreview_ = std::move(handler); }
  void setOnDelete(std::function<void()> handler) { onDelete_ = std::move(handler); }
  void setOnDamaged(DamagedHandler handler) { onDamaged_ = std::move(handler); }

 protected:
  ViewHooks() = default;
  ~ViewHooks() = default;

  // Runs action through the owner's guard.
  void guarded(const std::function<void()>& action) const;
  // Enter (also the keypad's) asks for the preview, Delete for the delete
  // command, both without modifiers: true, the key accepted, when it was one
  // of them.
  bool ownerKey(QKeyEvent* event) const;

  Guard guard_;
  std::function<void()> onSelectionChanged_;
  std::function<void(QPoint)> onPopup_;
  std::function<void()> onPreview_;
  std::function<void()> onDelete_;
  DamagedHandler onDamaged_;
};

}  // namespace kadrix
