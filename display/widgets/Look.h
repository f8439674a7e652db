// SPDX-License-Identifier: GPL-3.0-or-later
// Look: the fonts and colours every Kadrix window is drawn with.
//
// The windows are laid out in pixels for a 13-pixel bold "MS Sans Serif".
// Where that face is missing, installFontSubstitutes() maps it to the closest
// sans-serif faces of the system, so the pixel layout still holds.
//
// Colours: a few surfaces have a colour of their own whatever the desktop's
// colour scheme (the windows' grey face, the yellow name cells). The text on
// them gets a fixed colour too, so a dark scheme's light text never lands on
// them; everything else (menus, buttons, edit fields, tooltips) follows the
// desktop's palette.
#pragma once

// Qt
#include <QColor>
#include <QFont>

class QMenu;
class QPalette;
class QWidget;

namespace kadrix::look {

inline const QColor kButtonFace(0xF0, 0xF0, 0xF0);
inline const QColor kNavy(0, 0, 128);
inline const QColor kBlue(0, 0, 255);
inline const QColor kRed(255, 0, 0);
inline const QColor kYellow(255, 255, 0);
inline const QColor kGreen(0, 128, 0);
// The name cell of a picture selected with others.
inline const QColor kSelectedName(0x99, 0xCC, 0xFF);
inline constexpr const char* kFontFamily = "MS Sans Serif";

// The contrast ratio of two colours as the web's accessibility guidelines
// define it: 1 (the same) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);
// Black or white, whichever reads better on background.
QColor textColorOn(const QColor& background);
// base with a fixed surface: Window is background, WindowText the text
// colour for it, and the bevel shades those of the grey face rather than
// the desktop's scheme's.
QPalette fixedSurface(const QPalette& base, const QColor& background);

// Text size. The windows are laid out in pixels for text 13 pixels high
// (kLayoutTextPixels). textScale() is the desktop's text size over that, and
// 1 when the desktop's text is no larger (a 9 or 10 point font at 96 dots per
// inch): then every window keeps its pixel layout exactly. At a larger size
// the fonts grow by that much and the windows grow so that their text fits.
inline constexpr int kLayoutTextPixels = 13;
double textScale();
// pixels times textScale(), rounded; exactly pixels at the layout's size.
int scaled(int pixels);
// Grows a window laid out in pixels by textScale(): its fixed size, the
// places and sizes of its controls (layouts place their own) and every
// font set in pixels. Nothing changes at scale 1.
void scaleWindow(QWidget* window);

// "MS Sans Serif" at the given pixel height.
QFont windowFont(int pixelHeight, bool bold);

// Registers fallbacks for "MS Sans Serif" once per process.
void installFontSubstitutes();

// The face every dialog window of the program shares: the window font at the
// given pixel height (bold), the fixed button-face surface, and popupMenu
// (when given) as its context menu.
void styleDialogWindow(QWidget* window, int fontPixels, QMenu* popupMenu);

// Opens popupMenu on a right click anywhere in window that no child takes.
void sharePopupMenu(QWidget* window, QMenu* popupMenu);

}  // namespace kadrix::look
