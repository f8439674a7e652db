// SPDX-License-Identifier: GPL-3.0-or-later
// MainWindowLayout: where the main window's controls stand.
//
// It makes the controls at their fixed pixel places -- the top panel with
// the four detail fields and the password's mirror, the strip, the grid, the
// package file's name and the hint line -- puts the menu bar on the window
// and opens the popup menu where the window or the name field is
// right-clicked, and places the window near the bottom-right corner of the
// screen. The controls are the window's children; tests find them by their
// objectName. Larger desktop text grows the controls' heights and the texts'
// widths (layOutForText); the grid's window is resizable and the panels
// follow its size (showGrid, layOutGrid).
//
// It holds no state of the package: what the controls say is the details
// panel's, the hint tracker's and the views' own.
#pragma once

// Qt
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

// Local
#include "app/DetailsPanel.h"

class QLabel;
class QLineEdit;
class QMainWindow;
class QWidget;

namespace kadrix {

class BevelPanel;
class CommandMenus;
class PackageModel;
class PictureSelection;
class ThumbnailGrid;
class ThumbnailStrip;

class MainWindowLayout {
 public:
  static constexpr int kClientWidth = 890;
  static constexpr int kClientHeight = 206;
  static constexpr int kRightMargin = 20;
  static constexpr int kBottomMargin = 60;

  MainWindowLayout(QMainWindow& window, CommandMenus& menus, PackageModel& model,
                   PictureSelection& selection);

  ThumbnailStrip* strip() const { return Panel1; }
  ThumbnailGrid* grid() const { return Siatka; }
  DetailsPanel::Fields detailFields() const;
  QLabel* passwordMirror() const { return lblHaslo; }

  // The other windows whose hints the hint line shows too: it makes room
  // for their longest when it wraps.
  void setHintWindows(const QList<QWidget*>& windows);
  // Places the controls for the desktop's text size (look::textScale) and
  // fixes the window's size to them (the grid's panels, in the grid).
  void layOutForText();

  // The grid instead of the strip, the window resizable and as near size
  // as the screen allows; back to the strip, the window is the strip's
  // again, placed as at the start.
  void showGrid(QSize size);
  void showStrip();
  bool gridShown() const { return gridShown_; }
  // The window was resized.
  void windowResized();

  // Shows hint (in its stored "|long" form) on the hint line.
  void showHint(const QString& hint);
  // A sentence on the hint line; one line unless the line wraps.
  void showNotice(const QString& text);

  // The middle of the selected picture's cell on screen (picture current):
  // where the keyboard opens the popup menu.
  QPoint selectionPoint(int32_t current) const;

  void placeNearBottomRight();
  // The window system framed the window: placed again when the frame's size
  // differs from the one it was placed with (not the grid's window).
  void windowExposed();
  // Where a window whose outer size is frame goes on screen: its right edge
  // kRightMargin pixels left of the screen's, its bottom kBottomMargin above;
  // never corrected.
  static QPoint bottomRightPlacement(const QRect& screen, const QSize& frame);

 private:
  void buildTopPanel(QWidget* client);
  void buildBottomPanels(QWidget* client);
  void usePopup(QWidget* widget);
  void layOutGrid();
  // Every hint the hint line may show, in the stored "|long" form.
  QStringList allHints() const;

  QMainWindow& window_;
  CommandMenus& menus_;
  PackageModel& model_;
  QList<QPointer<QWidget>> hintWindows_;

  BevelPanel* Panel2;
  QLabel* StaticText1;
  QLineEdit* edIlosc;
  QLabel* StaticText2;
  QLineEdit* edNazwa;
  QLabel* StaticText4;
  QLineEdit* edRoz;
  QLabel* StaticText5;
  QLineEdit* edRozmiar;
  QLabel* lblHaslo;
  ThumbnailStrip* Panel1;
  ThumbnailGrid* Siatka;
  BevelPanel* pnlLewy;
  QLabel* StaticText3;
  QLabel* lblPakiet;
  BevelPanel* Panel4;
  QLabel* lblHint;

  bool gridShown_ = false;
  int stripTop_ = 0;      // the top panel's height, where the strip begins
  int bottomHeight_ = 0;  // the panels below the strip
  QSize placedFrameSize_;
};

}  // namespace kadrix
