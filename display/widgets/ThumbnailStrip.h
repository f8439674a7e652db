// SPDX-License-Identifier: GPL-3.0-or-later
// ThumbnailStrip: the middle panel of the main window, a view of the
// package's PackageModel and PictureSelection. Five cells of CellWidth x
// CellHeight showing pictures FirstShown.. of the package, the name and number
// under each cell (the model's NameRole and the picture's number), the
// selection frame over the cell of the selected picture (the selection's
// current(), CurrentIndex), and three navigation buttons on each side.
//
// It draws into its own StripBitmap; its bitmaps, controls and FirstShown are
// its own (private; tests find the controls by objectName). It changes the
// selection as the user clicks and types, and of the store only the carried
// progressive flag, which the model sets as each thumbnail is shown. Every
// handler reached from a mouse
// event runs through the guard given by the owner, which reports errors; the
// owner is told after every change of the selection that it should refresh
// the details (AktualizujAll), and asked to open the popup menu after a
// right-button release on the strip.
//
// AfficherLesImages takes the thumbnails from the model (its ThumbnailLoader),
// so a page already seen is drawn from memory and missing pictures may decode
// in parallel; the cells still appear left to right. A picture that cannot be
// read or decoded gets the damaged cell (makeDamagedCell) under its own name
// and number, and the owner is told (onDamaged, with the picture's number and
// error, every time the page is drawn); the page goes on past it. Other
// errors (lack of memory) propagate to the caller with the cells drawn so far
// left on the strip.
//
// Keyboard, while the strip has the focus (clicks on it give it the focus):
// Left and Right move the selection by one picture, showing the previous or
// next page when they pass the strip's edge; Ctrl+Left, Ctrl+Right, PgUp and
// PgDn act as SBGauche, SBdroite, SBGpage and SBDpage; Home and End select
// the first and the last picture, showing its page when it is not shown (in
// every package, also one of five pictures or fewer); Enter asks the owner for the preview and Delete for the
// delete command. Several pictures: Shift with Left, Right, Home and End, and
// Shift+click, select from the anchor to the picture; Ctrl+click adds one
// or drops it (Ctrl with the arrows keeps scrolling by one). While several pictures are selected their name
// cells are marked. Keys the menus own are routed before the strip sees them.
//
// Browsing without waiting: once a page is drawn and the program has nothing
// else to do, the loader decodes the next and the previous page in the
// background (ThumbnailLoader::preloadAround), so the usual page turn is drawn
// from memory. A held key never queues decoding: the pages its repeats pass
// show only the thumbnails already in memory (blank cells for the others,
// painted once per pass of the event loop), and the page the key stops on is
// completed when it is released, when the strip loses the focus, or after
// kHeldPageDelayMs without another repeat -- whatever comes first.
#pragma once

// Qt
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>

// Standard
#include <array>
#include <cstdint>
#include <exception>
#include <functional>

// Local
#include "display/Thumbnails.h"
#include "display/widgets/BevelPanel.h"
#include "display/widgets/ViewHooks.h"

class QLabel;
class QTimer;

namespace kadrix {

class PackageModel;
class PictureSelection;
class SelectionFrame;
class StripAnnouncer;
class ThumbnailLoader;
class SpeedButton;
class StripView;

class ThumbnailStrip : public BevelPanel, public ViewHooks {
 public:
  static constexpr int kCells = 5;
  static constexpr int kStripLeft = 45;
  static constexpr int kStripTop = 2;
  static constexpr int kHeldPageDelayMs = 400;

  ThumbnailStrip(PackageModel& model, PictureSelection& selection, QWidget* parent);

  // Creates StripBitmap (empty), BlankCell and DamagedCell (drawn) and ThumbBitmap (empty)
  // afresh; the strip does this itself when it is made.
  void CreateSharedObjects();
  // Releases them (the window does this when it closes).
  void FreeSharedObjects();

  // Where the thumbnails come from: its cache, its threads, its decode.
  ThumbnailLoader& thumbnails();
  // The cell its thumbnails are made for: CellWidth x CellHeight at the
  // device pixel ratio of its screen. The strip's bitmap, its blank and
  // damaged cells and the thumbnails have that screen's device pixels, so
  // they are sharp at any ratio and, at ratio 1, what they always were.
  ThumbnailBox cellBox() const;
  // Whether pages next to the one shown are decoded in the background (on
  // unless turned off, e.g. by a test counting decodes).
  void setPreload(bool on);
  // Whether the page shown is still missing thumbnails a held key skipped.
  bool pageIncomplete() const { return pageIncomplete_; }

  // Draws the strip from picture First, cell by cell, and selects First.
  void AfficherLesImages(int32_t First);
  // Name panel and number label of cell i (0..4).
  BevelPanel* Pnom(uint8_t i) const;
  QLabel* Lbnum(uint8_t i) const;

  void PBxImaMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  void VShapeMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  void SBGaucheClick(const SpeedButton* Sender);
  void SBdroiteClick(const SpeedButton* Sender);
  // Left (step -1) and Right (step +1) on the keyboard.
  void moveSelection(int step);
  // Selects picture index (Home: 1, End: the last), showing the first or the
  // last page when it is not on the strip.
  void selectPicture(int32_t index);
  // Shift with Left, Right, Home, End: selects from the anchor to target,
  // showing its page.
  void extendSelection(int32_t target);
  // Marks the name cells of the selected pictures while several are.
  void showMarks();

  // The strip of a package being created or opened: one blank cell.
  void showBlankCell();
  // Overwrites the strip's bitmap and lets go of the last thumbnail drawn
  // (a protected package closed), then shows one blank cell.
  void wipePictures();
  // Empties the names and numbers of all five cells.
  void clearCaptions();
  // Puts the frame over cell (0..4).
  void moveFrameToCell(int cell);
  // The cell the frame stands over.
  int frameCell() const;

  // The picture in the leftmost cell (0 until a page was drawn).
  int32_t firstShown() const { return FirstShown; }
  void setFirstShown(int32_t first);
  // The selected picture (PictureSelection::current()).
  int32_t currentIndex() const;
  void setCurrentIndex(int32_t index);

  // The off-screen strip PBxIma shows, and the last thumbnail drawn with its
  // place in its cell.
  const QImage& stripBitmap() const { return StripBitmap; }
  const QImage& lastThumbnail() const { return ThumbBitmap; }
  const ThumbnailFit& lastFit() const { return ThumbFit; }

  // What the strip shows, for the views beside it (the accessibility tree).
  PackageModel& model() const { return model_; }
  PictureSelection& selection() const { return selection_; }
  // Cell (0..4) with its name panel below, in the strip's coordinates.
  QRect cellRect(int cell) const;
  // What tells screen readers about the strip's changes.
  StripAnnouncer* announcer() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void selectionChanged();
  QString pictureName(int32_t n) const;
  void setCellCaptions(int cell, const QString& name, const QString& number);
  void widenStrip(int cells);
  void matchScreen();
  void drawPageFromMemory(int32_t First);
  void completePage();
  void schedulePreload();

  // The number of pictures in the package as the model has it.
  int32_t count() const;

  PackageModel& model_;
  PictureSelection& selection_;
  int32_t FirstShown = 0;

  // The strip's pictures: the off-screen strip PBxIma shows, the blank cell
  // under every thumbnail, the cell of a damaged picture, and the last thumbnail drawn with its place in
  // its cell.
  QImage StripBitmap;
  QImage BlankCell;
  QImage DamagedCell;
  QImage ThumbBitmap;
  ThumbnailFit ThumbFit;

  SpeedButton* SBGauche;
  SpeedButton* SBGpage;
  SpeedButton* SBGdeb;
  SpeedButton* SBdroite;
  SpeedButton* SBDpage;
  SpeedButton* SBDdeb;
  StripView* PBxIma;
  SelectionFrame* VShape;
  std::array<BevelPanel*, kCells> pnom_{};
  std::array<QLabel*, kCells> lbn_{};
  bool preload_ = true;
  bool held_ = false;            // handling a repeat of a held key
  bool pageIncomplete_ = false;  // drawn from memory only, to be completed
  QTimer* completeTimer_;
  // Gone before the strip is, while its children are deleted.
  QPointer<StripAnnouncer> announcer_;
};

}  // namespace kadrix
