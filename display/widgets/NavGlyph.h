// SPDX-License-Identifier: GPL-3.0-or-later
// NavGlyph: the pictures on the six navigation buttons of the strip.
//
// Each glyph is 36 x 44 pixels: navy shapes on a transparent ground (the
// white of the original pictures is the transparent colour). Triangles are
// 16 pixels wide and 32 high, bars 3 pixels wide and as high as a triangle.
//
// The shapes are paths (shape()), so a glyph is drawn afresh at the device
// pixels of any screen: draw(kind, ratio) gives a bitmap of 36 x 44 window
// pixels at that device pixel ratio, with that ratio. At ratio 1 the edges
// are drawn hard, as the pictures always were; above it they are smoothed.
#pragma once

// Qt
#include <QImage>
#include <QPainterPath>

namespace kadrix {

class NavGlyph {
 public:
  enum class Kind {
    Left,       // triangle pointing left
    LeftPage,   // triangle pointing left with a bar on its right
    LeftEnd,    // bar, then a triangle pointing left
    Right,      // triangle pointing right
    RightPage,  // bar, then a triangle pointing right
    RightEnd,   // triangle pointing right with a bar on its right
  };

  static constexpr int kWidth = 36;
  static constexpr int kHeight = 44;
  static constexpr int kTriangleWidth = 16;
  static constexpr int kTriangleHeight = 32;
  static constexpr int kBarWidth = 3;
  static constexpr int kGap = 2;

  // The glyph's shapes in its 36 x 44 window pixels.
  static QPainterPath shape(Kind kind);
  static QImage draw(Kind kind, double ratio = 1.0);
};

}  // namespace kadrix
