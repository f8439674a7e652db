// SPDX-License-Identifier: GPL-3.0-or-later
// StripView: the paint box of the thumbnail strip.
//
// It draws the strip's off-screen picture at its top-left corner and nothing
// else: the part to the right of the picture shows the parent's background.
// A mouse-button release is handed on, with the position in this widget's
// coordinates (which may lie outside it when the button was pressed inside).
#pragma once

// Qt
#include <QImage>
#include <QWidget>

// Local
#include <functional>

namespace kadrix {

class StripView : public QWidget {
 public:
  using MouseUp = std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)>;

  StripView(const QImage& stripBitmap, QWidget* parent);

  void setOnMouseUp(MouseUp handler) { onMouseUp_ = std::move(handler); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  const QImage& stripBitmap_;
  MouseUp onMouseUp_;
};

}  // namespace kadrix
