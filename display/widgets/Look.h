// Look: the fonts and colours every Kadrix window is drawn with.
//
// The windows are laid out in pixels for a 13-pixel bold "MS Sans Serif".
// Where that face is missing, installFontSubstitutes() maps it to the closest
// sans-serif faces of the system, so the pixel layout still holds.
#pragma once

// Qt
#include <QColor>
#include <QFont>

class QMenu;
class QWidget;

namespace kadrix::look {

inline const QColor kButtonFace(0xF0, 0xF0, 0xF0);
inline const QColor kNavy(0, 0, 128);
inline const QColor kBlue(0, 0, 255);
inline const QColor kRed(255, 0, 0);
inline const QColor kYellow(255, 255, 0);
inline const QColor kGreen(0, 128, 0);
inline constexpr const char* kFontFamily = "MS Sans Serif";

// "MS Sans Serif" at the given pixel height.
QFont windowFont(int pixelHeight, bool bold);

// Registers fallbacks for "MS Sans Serif" once per process.
void installFontSubstitutes();

// The face every dialog window of the program shares: the window font at the
// given pixel height (bold), the button-face background, and popupMenu (when
// given) as its context menu.
void styleDialogWindow(QWidget* window, int fontPixels, QMenu* popupMenu);

// Opens popupMenu on a right click anywhere in window that no child takes.
void sharePopupMenu(QWidget* window, QMenu* popupMenu);

}  // namespace kadrix::look
