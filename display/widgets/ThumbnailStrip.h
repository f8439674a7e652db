// ThumbnailStrip: the middle panel of the main window. Five cells of
// CellWidth x CellHeight showing pictures FirstShown.. of the open package,
// the name and number under each cell, the selection frame over the selected
// cell (CurrentIndex), and three navigation buttons on each side.
//
// It reads the package from the store and draws into the store's StripBitmap;
// it changes nothing else in the store. Every handler reached from a mouse
// event runs through the guard given by the owner, which reports errors; the
// owner is told after every change of the selection that it should refresh
// the details (AktualizujAll), and asked to open the popup menu after a
// right-button release on the strip.
//
// AfficherLesImages propagates decoder and read errors to its caller with the
// cells drawn so far left on the strip.
#pragma once

// Qt
#include <QPoint>

// Local
#include <array>
#include <cstdint>
#include <functional>

#include "display/widgets/BevelPanel.h"

class QLabel;

namespace kadrix {

class PackageStore;
class SelectionFrame;
class SpeedButton;
class StripView;

class ThumbnailStrip : public BevelPanel {
 public:
  using Guard = std::function<void(const std::function<void()>&)>;

  static constexpr int kCells = 5;
  static constexpr int kStripLeft = 45;
  static constexpr int kStripTop = 2;

  ThumbnailStrip(PackageStore& store, QWidget* parent);

  void setGuard(Guard guard) { guard_ = std::move(guard); }
  void setOnSelectionChanged(std::function<void()> handler) { onSelectionChanged_ = std::move(handler); }
  void setOnPopup(std::function<void(QPoint)> handler) { onPopup_ = std::move(handler); }

  // Draws the strip from picture First, cell by cell, and selects First.
  void AfficherLesImages(int32_t First);
  // Name panel and number label of cell i (0..4).
  BevelPanel* Pnom(uint8_t i) const;
  QLabel* Lbnum(uint8_t i) const;

  void PBxImaMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  void VShapeMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  void SBGaucheClick(const SpeedButton* Sender);
  void SBdroiteClick(const SpeedButton* Sender);

  // The strip of a package being created or opened: one blank cell.
  void showBlankCell();
  // Empties the names and numbers of all five cells.
  void clearCaptions();
  // Puts the frame over cell (0..4).
  void moveFrameToCell(int cell);
  // The cell the frame stands over.
  int frameCell() const;

  int32_t FirstShown = 0;
  int32_t CurrentIndex = 0;

  SpeedButton* SBGauche;
  SpeedButton* SBGpage;
  SpeedButton* SBGdeb;
  SpeedButton* SBdroite;
  SpeedButton* SBDpage;
  SpeedButton* SBDdeb;
  StripView* PBxIma;
  SelectionFrame* VShape;

 private:
  void guarded(const std::function<void()>& action);
  void selectionChanged();
  void setCellCaptions(int cell, const QString& name, const QString& number);
  void widenStrip(int cells);

  PackageStore& store_;
  std::array<BevelPanel*, kCells> pnom_{};
  std::array<QLabel*, kCells> lbn_{};
  Guard guard_;
  std::function<void()> onSelectionChanged_;
  std::function<void(QPoint)> onPopup_;
};

}  // namespace kadrix
