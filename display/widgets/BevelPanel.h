// SPDX-License-Identifier: GPL-3.0-or-later
// BevelPanel: a plain panel with an outer and an inner one-pixel bevel, each
// raised, lowered or absent, an optional centred caption and its own colour.
//
// The bevels are drawn inside the widget's rectangle, outer first; children
// are placed by their owners in absolute pixels, and the caption keeps clear
// of a child at its left (captionRect).
#pragma once

// Qt
#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

namespace kadrix {

class BevelPanel : public QWidget {
 public:
  enum class Bevel { None, Raised, Lowered };

  BevelPanel(Bevel outer, Bevel inner, QWidget* parent);

  void setCaption(const QString& caption);
  QString caption() const { return caption_; }
  // A colour of its own, whatever the desktop's scheme; the caption and the
  // children's text get a fixed colour that reads on it.
  void setColor(const QColor& color);
  // Width of the bevels together, in pixels.
  int borderWidth() const;
  // Where the caption is drawn: the whole panel, its text centred, unless a
  // child at the left half would be overprinted; then the room right of
  // that child, or, when the caption is wider than that room and the panel
  // has a line's height below the child, the panel's width below it. A
  // caption wider than its room ends in an ellipsis.
  QRect captionRect() const;
  static constexpr int kCaptionGap = 4;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Bevel outer_;
  Bevel inner_;
  QString caption_;
};

}  // namespace kadrix
