// SPDX-License-Identifier: GPL-3.0-or-later
// SelectionFrame: the frame over the selected cell of the strip.
//
// A rectangle whose pen (black, 2 pixels) and brush (white) are both drawn in
// mask mode: every pixel becomes the bitwise AND of the colour and the pixel
// below. The result is a black outline 2 pixels wide along the inside of the
// edges, with the thumbnail showing through unchanged.
#pragma once

// Qt
#include <QWidget>

// Local
#include <functional>

namespace kadrix {

class SelectionFrame : public QWidget {
 public:
  using MouseUp = std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)>;

  static constexpr int kPenWidth = 2;

  explicit SelectionFrame(QWidget* parent);

  void setOnMouseUp(MouseUp handler) { onMouseUp_ = std::move(handler); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  MouseUp onMouseUp_;
};

}  // namespace kadrix
