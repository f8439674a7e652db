// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/widgets/NavGlyph.h"

// Qt
#include <QPainter>

// Standard
#include <cmath>

// Local
#include "display/widgets/Look.h"

namespace kadrix {

namespace {

// This offset centres the triangle's rows vertically: (44 - 32) / 2 = 6.
constexpr int kTop = (NavGlyph::kHeight - NavGlyph::kTriangleHeight) / 2;

// The triangle covers the pixels left .. left + 15 and kTop .. kTop + 31,
// its point on the middle row.
void triangle(QPainterPath& path, int left, bool pointsLeft) {
  const double w = NavGlyph::kTriangleWidth;
  const double h = NavGlyph::kTriangleHeight;
  // The base is the vertical side. A left-pointing triangle has its base at left + 16 and its
  // point at left, halfway down at kTop + 16.
  const double base = pointsLeft ? left + w : left;
  const double point = pointsLeft ? left : left + w;
  QPolygonF shape;
  shape << QPointF(base, kTop) << QPointF(base, kTop + h) << QPointF(point, kTop + h / 2);
  path.addPolygon(shape);
  path.closeSubpath();
}

void bar(QPainterPath& path, int left) {
  path.addRect(QRectF(left, kTop, NavGlyph::kBarWidth, NavGlyph::kTriangleHeight));
}

}  // namespace

QPainterPath NavGlyph::shape(Kind kind) {
  QPainterPath path;
  // Each shape is a separate subpath. Winding fill keeps overlapping subpaths filled instead of
  // cancelling each other.
  path.setFillRule(Qt::WindingFill);
  // A lone triangle starts at (36 - 16) / 2 = 10. A triangle with its bar spans 16 + 2 + 3 = 21
  // pixels and starts at (36 - 21) / 2 = 7.
  const int single = (kWidth - kTriangleWidth) / 2;
  const int pairLeft = (kWidth - (kTriangleWidth + kGap + kBarWidth)) / 2;
  switch (kind) {
    case Kind::Left:
      triangle(path, single, true);
      break;
    case Kind::Right:
      triangle(path, single, false);
      break;
    case Kind::LeftPage:
      triangle(path, pairLeft, true);
      bar(path, pairLeft + kTriangleWidth + kGap);
      break;
    case Kind::RightEnd:
      triangle(path, pairLeft, false);
      bar(path, pairLeft + kTriangleWidth + kGap);
      break;
    case Kind::LeftEnd:
      bar(path, pairLeft);
      triangle(path, pairLeft + kBarWidth + kGap, true);
      break;
    case Kind::RightPage:
      bar(path, pairLeft);
      triangle(path, pairLeft + kBarWidth + kGap, false);
      break;
  }
  return path;
}

QImage NavGlyph::draw(Kind kind, double ratio) {
  // At ratio 1.5 the bitmap is 54 x 66 device pixels. setDevicePixelRatio makes the painter see 36
  // x 44, so the path is drawn unscaled.
  QImage image(static_cast<int>(std::lround(kWidth * ratio)), static_cast<int>(std::lround(kHeight * ratio)),
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  QPainter p(&image);
  // At ratio 1 the shapes' whole-pixel edges are filled without antialiasing, which keeps them
  // hard.
  p.setRenderHint(QPainter::Antialiasing, ratio != 1.0);
  p.fillPath(shape(kind), look::kNavy);
  return image;
}

}  // namespace kadrix
