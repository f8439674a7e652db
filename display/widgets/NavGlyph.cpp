// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/widgets/NavGlyph.h"

// Qt
#include <QPainter>
#include <QPolygon>

// Local
#include "display/widgets/Look.h"

namespace kadrix {

namespace {

constexpr int kTop = (NavGlyph::kHeight - NavGlyph::kTriangleHeight) / 2;

void triangle(QPainter& p, int left, bool pointsLeft) {
  const int w = NavGlyph::kTriangleWidth;
  const int h = NavGlyph::kTriangleHeight;
  QPolygon poly;
  if (pointsLeft) {
    poly << QPoint(left + w - 1, kTop) << QPoint(left + w - 1, kTop + h - 1) << QPoint(left, kTop + h / 2);
  } else {
    poly << QPoint(left, kTop) << QPoint(left, kTop + h - 1) << QPoint(left + w - 1, kTop + h / 2);
  }
  p.drawPolygon(poly);
}

void bar(QPainter& p, int left) {
  p.fillRect(left, kTop, NavGlyph::kBarWidth, NavGlyph::kTriangleHeight, look::kNavy);
}

}  // namespace

QImage NavGlyph::draw(Kind kind) {
  QImage image(kWidth, kHeight, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(look::kNavy);
  p.setBrush(look::kNavy);

  const int single = (kWidth - kTriangleWidth) / 2;
  const int pairLeft = (kWidth - (kTriangleWidth + kGap + kBarWidth)) / 2;
  switch (kind) {
    case Kind::Left:
      triangle(p, single, true);
      break;
    case Kind::Right:
      triangle(p, single, false);
      break;
    case Kind::LeftPage:
      triangle(p, pairLeft, true);
      bar(p, pairLeft + kTriangleWidth + kGap);
      break;
    case Kind::RightEnd:
      triangle(p, pairLeft, false);
      bar(p, pairLeft + kTriangleWidth + kGap);
      break;
    case Kind::LeftEnd:
      bar(p, pairLeft);
      triangle(p, pairLeft + kBarWidth + kGap, true);
      break;
    case Kind::RightPage:
      bar(p, pairLeft);
      triangle(p, pairLeft + kBarWidth + kGap, false);
      break;
  }
  return image;
}

}  // namespace kadrix
