// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/widgets/Look.h"

// Qt
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPalette>
#include <QScreen>
#include <QStringList>
#include <QWidget>

// Local
#include <algorithm>
#include <cmath>

namespace kadrix::look {

namespace {

// Turns an 8-bit sRGB channel into linear light from 0 to 1: low values fall on the straight part
// of the curve and the rest on the power part, so 0 gives 0 and 255 gives 1.
double channel(int value) {
  const double c = value / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Relative luminance runs from 0 for black to 1 for white, with green weighted most. The colour is
// converted to RGB first, so colours held in other specs are read the same way.
double luminance(const QColor& color) {
  const QColor rgb = color.toRgb();
  return 0.2126 * channel(rgb.red()) + 0.7152 * channel(rgb.green()) + 0.0722 * channel(rgb.blue());
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  // Adding 0.05 to both sides keeps the ratio finite for black. Black on white gives (1 + 0.05) /
  // (0 + 0.05) = 21, and any colour on itself gives 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor textColorOn(const QColor& background) {
  const QColor black(Qt::black);
  const QColor white(Qt::white);
  // Ties go to black because of the >=. On kButtonFace (luminance about 0.87), black scores about
  // 18.4 against about 1.14 for white.
  return contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
}

QPalette fixedSurface(const QPalette& base, const QColor& background) {
  // The bevels are shaded as on the grey face, whatever the surface's colour
  // (a palette made from one colour derives its shades from it).
  const QPalette derived(kButtonFace);
  // Only the surface, its text and the five bevel shades are replaced. Every other role keeps
  // base's value.
  QPalette pal = base;
  pal.setColor(QPalette::Window, background);
  pal.setColor(QPalette::WindowText, textColorOn(background));
  for (const QPalette::ColorRole role :
       {QPalette::Light, QPalette::Midlight, QPalette::Mid, QPalette::Dark, QPalette::Shadow}) {
    // setColor without a group sets all groups, so inactive and disabled windows get the same
    // bevels as active ones.
    pal.setColor(role, derived.color(QPalette::Active, role));
  }
  return pal;
}

double textScale() {
  const QFont desktop = QApplication::font();
  // pixelSize() is not positive when the font was given in points. The size in pixels then comes
  // from points times the screen's logical DPI over 72, with 96 DPI assumed when there is no
  // screen.
  double pixels = desktop.pixelSize();
  if (pixels <= 0) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
    pixels = desktop.pointSizeF() * dpi / 72.0;
  }
  const int rounded = static_cast<int>(std::lround(pixels));
  // A 12-point font at 96 DPI is 16 pixels, giving 16 / 13 ≈ 1.23. A 10-point font is 13.33
  // pixels, rounded to 13, so its scale is 1.
  return rounded <= kLayoutTextPixels ? 1.0 : static_cast<double>(rounded) / kLayoutTextPixels;
}

int scaled(int pixels) { return static_cast<int>(std::lround(pixels * textScale())); }

void scaleWindow(QWidget* window) {
  const double scale = textScale();
  // textScale() returns the literal 1.0 at or below the layout size, so the exact comparison
  // holds.
  if (scale == 1.0) return;
  const auto grow = [scale](int v) { return static_cast<int>(std::lround(v * scale)); };
  QList<QWidget*> widgets = window->findChildren<QWidget*>();
  widgets.prepend(window);
  for (QWidget* w : widgets) {
    // Children that are windows of their own are left as they are.
    if (w != window && w->isWindow()) continue;
    // Only fonts set on the widget itself in pixels grow. A child that inherits its font already
    // follows the grown parent, so growing it too would scale it twice.
    if (w->testAttribute(Qt::WA_SetFont) && w->font().pixelSize() > 0) {
      QFont font = w->font();
      font.setPixelSize(grow(font.pixelSize()));
      w->setFont(font);
    }
    if (w != window) {
      const QRect r = w->geometry();
      // At scale 16/13, the geometry (10, 20, 75, 23) becomes (12, 25, 92, 28).
      w->setGeometry(grow(r.x()), grow(r.y()), grow(r.width()), grow(r.height()));
    }
  }
  // A fixed-size window has minimum equal to maximum. resize() would be held to those old bounds,
  // so the bounds themselves are reset.
  if (window->minimumSize() == window->maximumSize()) {
    window->setFixedSize(grow(window->width()), grow(window->height()));
  } else {
    window->resize(grow(window->width()), grow(window->height()));
  }
}

QFont windowFont(int pixelHeight, bool bold) {
  QFont font(QString::fromLatin1(kFontFamily));
  font.setPixelSize(pixelHeight);
  font.setBold(bold);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

void installFontSubstitutes() {
  // The static's initialiser runs only on the first call, so the substitutes are registered once
  // per process.
  static const bool installed = [] {
    QFont::insertSubstitutions(
        QString::fromLatin1(kFontFamily),
        {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
         QStringLiteral("Nimbus Sans"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    return true;
  }();
  (void)installed;
}

void sharePopupMenu(QWidget* window, QMenu* popupMenu) {
  if (!popupMenu) return;
  // With CustomContextMenu, Qt emits customContextMenuRequested with the click in window
  // coordinates. The menu is the receiver, so the connection ends when the menu is destroyed.
  window->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(window, &QWidget::customContextMenuRequested, popupMenu,
                   [window, popupMenu](const QPoint& pos) { popupMenu->popup(window->mapToGlobal(pos)); });
}

void styleDialogWindow(QWidget* window, int fontPixels, QMenu* popupMenu) {
  window->setFont(windowFont(fontPixels, true));
  // The palette is built from the window's current one, so every role fixedSurface leaves alone
  // keeps the desktop's value.
  window->setPalette(fixedSurface(window->palette(), kButtonFace));
  window->setAutoFillBackground(true);
  sharePopupMenu(window, popupMenu);
}

}  // namespace kadrix::look
