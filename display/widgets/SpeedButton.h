// SPDX-License-Identifier: GPL-3.0-or-later
// SpeedButton: a flat push button with a glyph and a tag.
//
// Flat: no face and no edge until the mouse is over it (a raised edge) or it
// is held down (a lowered edge). It never takes the keyboard focus. The tag
// tells the navigation handlers how far to move. Given a glyph maker, the
// glyph is made again for the device pixel ratio of the screen it paints on.
#pragma once

// Qt
#include <QAbstractButton>
#include <QImage>

// Standard
#include <functional>

namespace kadrix {

class SpeedButton : public QAbstractButton {
 public:
  SpeedButton(int tag, const QImage& glyph, QWidget* parent);

  int tag() const { return tag_; }
  const QImage& glyph() const { return glyph_; }
  // Makes the glyph for a device pixel ratio.
  void setGlyphMaker(std::function<QImage(double ratio)> maker) { glyphMaker_ = std::move(maker); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  int tag_;
  QImage glyph_;
  std::function<QImage(double)> glyphMaker_;
  bool hovered_ = false;
};

}  // namespace kadrix
