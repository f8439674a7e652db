// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/widgets/ThumbnailStrip.h"

// Qt
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>

// Local
#include <algorithm>

#include "display/ImageWipe.h"
#include "display/PackageModel.h"
#include "display/PictureSelection.h"
#include "display/Thumbnails.h"
#include "display/widgets/AccessibleWidgets.h"
#include "display/widgets/Look.h"
#include "display/widgets/NavGlyph.h"
#include "display/widgets/SelectionFrame.h"
#include "display/widgets/SpeedButton.h"
#include "display/widgets/StripView.h"

namespace kadrix {

namespace {

constexpr int kButtonWidth = 40;
constexpr int kButtonHeight = 48;
constexpr int kLeftButtons = 3;
constexpr int kRightButtons = 846;
constexpr int kNameTop = 124;
constexpr int kNameHeight = 21;

}  // namespace

ThumbnailStrip::ThumbnailStrip(PackageModel& model, PictureSelection& selection, QWidget* parent)
    : BevelPanel(Bevel::Lowered, Bevel::Lowered, parent), model_(model), selection_(selection) {
  // Clicks on the paint box, the frame or the buttons (which take no focus)
  // give the focus to the strip.
  setFocusPolicy(Qt::StrongFocus);
  // The blank and damaged cells are made here at the widget's device pixel ratio at this moment.
  // matchScreen remakes them later if the window reaches a screen of another ratio.
  CreateSharedObjects();
  // Single shot and restarted by each drawPageFromMemory, so it fires only once kHeldPageDelayMs
  // pass without another repeat. It then completes the page the held key stopped on.
  completeTimer_ = new QTimer(this);
  completeTimer_->setSingleShot(true);
  completeTimer_->setInterval(kHeldPageDelayMs);
  QObject::connect(completeTimer_, &QTimer::timeout, this, [this] { completePage(); });
  // The tag picks the button's row: 0 for one step, 1 for a page, 2 for the end. Its top is
  // kStripTop + tag * kButtonHeight, so tag 2 stands at 2 + 2 * 48 = 98. The glyph maker redraws
  // the glyph for another device pixel ratio.
  const auto button = [this](int tag, NavGlyph::Kind glyph, int left, const char* name) {
    auto* b = new SpeedButton(tag, NavGlyph::draw(glyph), this);
    b->setGlyphMaker([glyph](double ratio) { return NavGlyph::draw(glyph, ratio); });
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(left, kStripTop + tag * kButtonHeight, kButtonWidth, kButtonHeight);
    return b;
  };
  SBGauche = button(0, NavGlyph::Kind::Left, kLeftButtons, "SBGauche");
  SBGpage = button(1, NavGlyph::Kind::LeftPage, kLeftButtons, "SBGpage");
  SBGdeb = button(2, NavGlyph::Kind::LeftEnd, kLeftButtons, "SBGdeb");
  SBdroite = button(0, NavGlyph::Kind::Right, kRightButtons, "SBdroite");
  SBDpage = button(1, NavGlyph::Kind::RightPage, kRightButtons, "SBDpage");
  SBDdeb = button(2, NavGlyph::Kind::RightEnd, kRightButtons, "SBDdeb");
  // The three buttons of a side share one handler, which tells them apart by tag. Each click runs
  // inside the owner's guard.
  for (SpeedButton* b : {SBGauche, SBGpage, SBGdeb}) {
    QObject::connect(b, &SpeedButton::clicked, this, [this, b] { guarded([&] { SBGaucheClick(b); }); });
  }
  for (SpeedButton* b : {SBdroite, SBDpage, SBDdeb}) {
    QObject::connect(b, &SpeedButton::clicked, this, [this, b] { guarded([&] { SBdroiteClick(b); }); });
  }

  // The view is five cells wide, but StripBitmap is only as wide as the cells drawn so far
  // (widenStrip).
  PBxIma = new StripView(StripBitmap, this);
  PBxIma->setObjectName(QStringLiteral("PBxIma"));
  PBxIma->setGeometry(kStripLeft, kStripTop, kCells * CellWidth, CellHeight);
  // The release is handled before the popup is asked for. A right click on an unselected picture
  // therefore selects it before the menu opens, and one on a selected picture keeps the others
  // selected.
  PBxIma->setOnMouseUp([this](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
    guarded([&] { PBxImaMouseUp(b, s, x, y); });
    if (b == Qt::RightButton && onPopup_) onPopup_(PBxIma->mapToGlobal(QPoint(x, y)));
  });

  // Raised above PBxIma so the frame is drawn over the thumbnail. It starts over cell 0.
  VShape = new SelectionFrame(this);
  VShape->setObjectName(QStringLiteral("VShape"));
  VShape->setGeometry(kStripLeft, kStripTop, CellWidth, CellHeight);
  VShape->raise();
  VShape->setOnMouseUp([this](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
    guarded([&] { VShapeMouseUp(b, s, x, y); });
    if (b == Qt::RightButton && onPopup_) onPopup_(VShape->mapToGlobal(QPoint(x, y)));
  });

  // One name panel per cell, under the cell's own x. Its number label sits at 5,3 inside the panel
  // and is resized after each text (setCellCaptions).
  for (int i = 0; i < kCells; ++i) {
    auto* panel = new BevelPanel(Bevel::Raised, Bevel::Lowered, this);
    panel->setObjectName(QStringLiteral("Pnom%1").arg(i));
    panel->setColor(look::kYellow);
    panel->setGeometry(kStripLeft + CellWidth * i, kNameTop, CellWidth, kNameHeight);
    auto* label = new QLabel(panel);
    label->setObjectName(QStringLiteral("Lbn%1").arg(i));
    label->move(5, 3);
    label->adjustSize();
    pnom_[i] = panel;
    lbn_[i] = label;
  }
  announcer_ = new StripAnnouncer(*this);
  // Any change of the selection, from this view or another, recolours the name cells.
  QObject::connect(&selection_, &PictureSelection::selectionChanged, this, [this] { showMarks(); });
  // Pictures gone (a package closed, pictures deleted) or moved are marked
  // where they are now.
  QObject::connect(&model_, &PackageModel::modelReset, this, [this] { showMarks(); });
  QObject::connect(&model_, &PackageModel::rowsInserted, this, [this] { showMarks(); });
  QObject::connect(&model_, &PackageModel::rowsRemoved, this, [this] { showMarks(); });
  QObject::connect(&model_, &PackageModel::rowsMoved, this, [this] { showMarks(); });
  QObject::connect(&model_, &PackageModel::layoutChanged, this, [this] { showMarks(); });
}

void ThumbnailStrip::CreateSharedObjects() {
  // Both images stay empty until a page is drawn; widenStrip and each drawn thumbnail fill them.
  StripBitmap = QImage();
  BlankCell = makeBlankCell(cellBox().ratio);
  DamagedCell = makeDamagedCell(cellBox().ratio);
  ThumbBitmap = QImage();
}

ThumbnailBox ThumbnailStrip::cellBox() const {
  return ThumbnailBox{CellWidth, CellHeight, devicePixelRatioF()};
}

void ThumbnailStrip::matchScreen() {
  // The window moved to a screen of another ratio since the cells were made.
  const double ratio = cellBox().ratio;
  // A null BlankCell means FreeSharedObjects released the cells, and they are not remade then. An
  // unchanged ratio needs nothing.
  if (BlankCell.isNull() || BlankCell.devicePixelRatio() == ratio) return;
  BlankCell = makeBlankCell(ratio);
  DamagedCell = makeDamagedCell(ratio);
}

void ThumbnailStrip::FreeSharedObjects() {
  StripBitmap = QImage();
  BlankCell = QImage();
  DamagedCell = QImage();
  ThumbBitmap = QImage();
}

ThumbnailLoader& ThumbnailStrip::thumbnails() { return model_.thumbnails(); }

int32_t ThumbnailStrip::count() const {
  // A view catches up with the package before it acts on it.
  model_.sync();
  return model_.rowCount();
}

int32_t ThumbnailStrip::currentIndex() const { return selection_.current(); }

void ThumbnailStrip::setCurrentIndex(int32_t index) { selection_.setCurrent(index); }

void ThumbnailStrip::selectionChanged() {
  if (onSelectionChanged_) onSelectionChanged_();
}

void ThumbnailStrip::setFirstShown(int32_t first) {
  FirstShown = first;
  announcer_->changed();
}

QRect ThumbnailStrip::cellRect(int cell) const {
  // The cell's thumbnail box joined with the name row below it. For cell 2 both start at
  // PBxIma->x() + 2 * CellWidth.
  const QRect thumbnail(PBxIma->x() + cell * CellWidth, PBxIma->y(), CellWidth, PBxIma->height());
  return thumbnail.united(QRect(thumbnail.x(), pnom_[0]->y(), CellWidth, pnom_[0]->height()));
}

StripAnnouncer* ThumbnailStrip::announcer() const { return announcer_.data(); }

BevelPanel* ThumbnailStrip::Pnom(uint8_t i) const { return pnom_.at(i); }

QLabel* ThumbnailStrip::Lbnum(uint8_t i) const { return lbn_.at(i); }

QString ThumbnailStrip::pictureName(int32_t n) const {
  // Pictures are numbered from 1; rowOf turns the number into the model's row.
  return model_.data(model_.rowOf(n), PackageModel::NameRole).toString();
}

void ThumbnailStrip::setCellCaptions(int cell, const QString& name, const QString& number) {
  Pnom(static_cast<uint8_t>(cell))->setCaption(name);
  QLabel* label = Lbnum(static_cast<uint8_t>(cell));
  label->setText(number);
  label->adjustSize();
}

void ThumbnailStrip::widenStrip(int cells) {
  // A wider bitmap keeps the cells already drawn. It has the screen's device
  // pixels.
  const ThumbnailBox box = cellBox();
  // box.device turns window pixels into the screen's device pixels. The part not copied from the
  // old bitmap stays white.
  QImage wider(box.device(cells * CellWidth), box.device(CellHeight), QImage::Format_RGB32);
  wider.setDevicePixelRatio(box.ratio);
  wider.fill(Qt::white);
  if (!StripBitmap.isNull()) {
    QPainter p(&wider);
    p.drawImage(0, 0, StripBitmap);
  }
  StripBitmap = std::move(wider);
}

void ThumbnailStrip::AfficherLesImages(int32_t First) {
  // While a key repeats, the page is drawn only from memory and nothing is decoded.
  if (held_) return drawPageFromMemory(First);
  matchScreen();
  const ThumbnailBox box = cellBox();
  // A full draw completes the page itself, so a pending completion is dropped.
  completeTimer_->stop();
  pageIncomplete_ = false;
  StripBitmap = QImage();
  FirstShown = First;
  announcer_->changed();
  // Clamped to the package's end. With 12 pictures and First 10, Last is 12: cells 0..2 are drawn
  // and cells 3..4 get empty captions. An empty package gives Last 0 < First 1, so no cell is
  // drawn.
  const int32_t Last = std::min(First + kCells - 1, count());
  // A page made wholly from memory is painted once; cells that decode are
  // painted one by one, so each shows while the next one is decoding.
  bool fromMemory = true;
  // The check stops at the first picture missing from memory.
  for (int32_t n = First; n <= Last && fromMemory; ++n)
    fromMemory = model_.cachedThumbnail(n, box) != nullptr;
  // The first callback widens the bitmap to the cell about to be drawn, the second draws a decoded
  // or remembered thumbnail, and the third draws the damaged cell. All three capture locals by
  // reference and are used only during this call.
  model_.loadThumbnails(
      First, Last, [&](int32_t n) { widenStrip(n - First + 1); },
      [&](int32_t n, const CachedThumbnail& thumbnail) {
        const int j = n - First;
        ThumbBitmap = thumbnail.ThumbBitmap;
        ThumbFit = thumbnail.fit;
        {
          QPainter p(&StripBitmap);
          // The blank cell goes under the thumbnail, so the margins left by its fit show the blank
          // cell.
          p.drawImage(j * CellWidth, 0, BlankCell);
          drawThumbnail(p, QPoint(j * CellWidth, 0), ThumbBitmap, ThumbFit);
        }
        // update merges the cells into one later paint. repaint paints at once, so each decoded
        // cell shows while the next one decodes.
        if (fromMemory) {
          PBxIma->update();
        } else {
          PBxIma->repaint();
        }
        setCellCaptions(j, pictureName(n), QString::number(n));
      },
      [&](int32_t n, const std::exception_ptr& error) {
        const int j = n - First;
        {
          QPainter p(&StripBitmap);
          p.drawImage(j * CellWidth, 0, DamagedCell);
        }
        PBxIma->repaint();
        setCellCaptions(j, pictureName(n), QString::number(n));
        // The owner is told after the damaged cell and its captions are drawn, each time the page
        // is drawn.
        if (onDamaged_) onDamaged_(n, error);
      },
      box);
  // std::max keeps j from starting below 0 when Last < First, so all five captions are emptied for
  // an empty package.
  for (int j = std::max(0, Last - First + 1); j < kCells; ++j) setCellCaptions(j, QString(), QString());
  // With no picture, nothing above repainted the now empty strip.
  if (Last < First) PBxIma->repaint();
  // Drawing a page always selects its first picture and puts the frame over cell 0.
  setCurrentIndex(FirstShown);
  showMarks();
  moveFrameToCell(0);
  schedulePreload();
}

void ThumbnailStrip::drawPageFromMemory(int32_t First) {
  // Background preloads are cancelled, and none is scheduled here, so a held key queues no
  // decoding.
  model_.cancelPreload();
  matchScreen();
  const ThumbnailBox box = cellBox();
  StripBitmap = QImage();
  FirstShown = First;
  announcer_->changed();
  const int32_t Last = std::min(First + kCells - 1, count());
  // The bitmap is widened only when there is a picture to draw.
  if (Last >= First) widenStrip(Last - First + 1);
  {
    QPainter p(&StripBitmap);
    for (int32_t n = First; n <= Last; ++n) {
      const int j = n - First;
      // A picture known to be damaged keeps its mark while the key is held.
      p.drawImage(j * CellWidth, 0, model_.damaged(n) ? DamagedCell : BlankCell);
      if (const CachedThumbnail* t = model_.cachedThumbnail(n, box)) {
        drawThumbnail(p, QPoint(j * CellWidth, 0), t->ThumbBitmap, t->fit);
      }
      setCellCaptions(j, pictureName(n), QString::number(n));
    }
  }
  for (int j = std::max(0, Last - First + 1); j < kCells; ++j) setCellCaptions(j, QString(), QString());
  PBxIma->update();
  setCurrentIndex(FirstShown);
  showMarks();
  moveFrameToCell(0);
  // Marked incomplete even when every thumbnail was in memory. The later full draw then repeats it
  // and tells the owner of damaged pictures again.
  pageIncomplete_ = true;
  completeTimer_->start();
}

void ThumbnailStrip::completePage() {
  completeTimer_->stop();
  if (!pageIncomplete_) return;
  // AfficherLesImages selects FirstShown, so the picture that was current is put back and the
  // frame returns over its cell.
  guarded([this] {
    const int32_t current = currentIndex();
    AfficherLesImages(FirstShown);
    setCurrentIndex(current);
    moveFrameToCell(current - FirstShown);
  });
}

void ThumbnailStrip::setPreload(bool on) {
  preload_ = on;
  // Turning preload off also stops a preload already running.
  if (!on) model_.cancelPreload();
}

void ThumbnailStrip::schedulePreload() {
  if (!preload_) return;
  // After the events already waiting, so the page and its captions come first.
  QTimer::singleShot(0, this, [this] {
    if (!preload_ || pageIncomplete_ || count() == 0 || FirstShown < 1) return;
    // Any error from the preload is swallowed.
    try {
      model_.preloadAround(FirstShown, std::min(FirstShown + kCells - 1, count()), cellBox());
    } catch (...) {
      // Nothing preloaded: the pages decode when they are shown, as without it.
    }
  });
}

void ThumbnailStrip::PBxImaMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
  const int32_t pictures = count();
  if (pictures == 0) return;
  // A button pressed on the strip and released elsewhere names no cell.
  if (!PBxIma->rect().contains(X, Y)) return;
  // A click past the last picture picks the last one. With 6 pictures and FirstShown 3, cell 4
  // gives min(7, 6) = 6.
  const int cell = X / CellWidth;
  const int32_t index = std::min(FirstShown + cell, pictures);
  // Shift selects from the anchor to the picture, Ctrl adds or drops it; the
  // right button keeps several pictures selected when it is one of them.
  const Qt::KeyboardModifiers mods = Shift & (Qt::ShiftModifier | Qt::ControlModifier);
  if (Button == Qt::LeftButton && mods == Qt::ShiftModifier) {
    selection_.extendTo(index);
  } else if (Button == Qt::LeftButton && mods == Qt::ControlModifier) {
    selection_.toggle(index);
  } else if (Button == Qt::RightButton && selection_.isSelected(index)) {
    // The set stays the same and only the current picture moves to the one clicked.
    selection_.select(selection_.selected(), index);
  } else {
    setCurrentIndex(index);
  }
  moveFrameToCell(index - FirstShown);
  selectionChanged();
}

void ThumbnailStrip::extendSelection(int32_t target) {
  const int32_t pictures = count();
  if (pictures == 0 || target < 1 || target > pictures) return;
  // Past the page's end, the new page ends with target; before its start, the page starts with
  // target. With FirstShown 6 and target 11 the page is 7..11.
  if (target < FirstShown || target > FirstShown + kCells - 1) {
    const int32_t current = currentIndex();
    const std::vector<int32_t> kept = selection_.selected();
    AfficherLesImages(target > FirstShown ? std::max(1, target - (kCells - 1)) : target);
    // Drawing a page selects its first picture: the selection comes back.
    selection_.select(kept, current);
  }
  // Extending after the restore keeps the anchor the page draw would have replaced.
  selection_.extendTo(target);
  moveFrameToCell(target - FirstShown);
  selectionChanged();
}

void ThumbnailStrip::showMarks() {
  for (int j = 0; j < kCells; ++j) {
    // Only a selection of more than one is marked on the names; a single one is shown by the frame
    // alone.
    const bool several = selection_.selected().size() > 1;
    const bool marked = several && selection_.isSelected(FirstShown + j);
    pnom_[j]->setColor(marked ? look::kSelectedName : look::kYellow);
  }
}

void ThumbnailStrip::VShapeMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
  // A current picture left past the end by a deletion is pulled back to the last picture.
  if (currentIndex() > count()) setCurrentIndex(count());
  VShape->update();
}

void ThumbnailStrip::SBGaucheClick(const SpeedButton* Sender) {
  // Five pictures or fewer all fit on one page, and at picture 1 there is nothing further left. A
  // page back never goes below 1: FirstShown 8 gives 3, and 4 gives 1.
  if (count() < 6 || FirstShown == 1) return;
  switch (Sender->tag()) {
    case 0:
      FirstShown = FirstShown - 1;
      break;
    case 1:
      FirstShown = FirstShown >= 6 ? FirstShown - 5 : 1;
      break;
    case 2:
      FirstShown = 1;
      break;
  }
  setCurrentIndex(FirstShown);
  AfficherLesImages(FirstShown);
  selectionChanged();
}

void ThumbnailStrip::SBdroiteClick(const SpeedButton* Sender) {
  const int32_t pictures = count();
  if (pictures < 6) return;
  switch (Sender->tag()) {
    case 0:
      // With 10 pictures and FirstShown 6, one step gives 7, showing 7..10 and leaving the last
      // cell empty. The end button always starts the page at pictures - 4, so 6 for 10 pictures.
      if (FirstShown + 4 <= pictures) FirstShown = FirstShown + 1;
      break;
    case 1:
      if (FirstShown + 5 <= pictures) FirstShown = FirstShown + 5;
      break;
    case 2:
      FirstShown = pictures - 4;
      break;
  }
  // AfficherLesImages selects FirstShown again after this.
  setCurrentIndex(FirstShown);
  AfficherLesImages(FirstShown);
  selectionChanged();
}

void ThumbnailStrip::moveSelection(int step) {
  const int32_t pictures = count();
  if (pictures == 0) return;
  // A selection left past the end by a deletion counts as just after the last.
  const int32_t from = std::min(currentIndex(), pictures + 1);
  const int32_t target = from + step;
  if (target < 1 || target > pictures) return;
  if (target < FirstShown || target > FirstShown + kCells - 1) {
    // Past the edge: the next page starts at the target, the previous one
    // ends with it (or starts at 1).
    const int32_t first = step > 0 ? target : std::max(1, target - (kCells - 1));
    AfficherLesImages(first);
  }
  setCurrentIndex(target);
  moveFrameToCell(target - FirstShown);
  selectionChanged();
}

void ThumbnailStrip::selectPicture(int32_t index) {
  const int32_t pictures = count();
  if (pictures == 0 || index < 1 || index > pictures) return;
  if (index < FirstShown || index > FirstShown + kCells - 1) {
    // The first picture shows on the first page, the last on the last page.
    AfficherLesImages(index == 1 ? 1 : std::max(1, std::min(index, pictures - (kCells - 1))));
  }
  setCurrentIndex(index);
  moveFrameToCell(index - FirstShown);
  selectionChanged();
}

void ThumbnailStrip::keyPressEvent(QKeyEvent* event) {
  // A fresh key press first completes a page a held key left.
  if (!event->isAutoRepeat()) completePage();
  // Keypad keys count as plain keys.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  // held_ is set only while the action runs, so a page drawn during an auto-repeat comes from
  // memory alone.
  const auto run = [&](const std::function<void()>& action) {
    event->accept();
    held_ = event->isAutoRepeat();
    guarded(action);
    held_ = false;
  };
  if (mods == Qt::ShiftModifier) {
    // Shift with the arrows, Home and End selects from the anchor on.
    const int32_t from = std::min(currentIndex(), count());
    switch (event->key()) {
      case Qt::Key_Left:
        return run([&] { extendSelection(from - 1); });
      case Qt::Key_Right:
        return run([&] { extendSelection(from + 1); });
      case Qt::Key_Home:
        return run([&] { extendSelection(1); });
      case Qt::Key_End:
        return run([&] { extendSelection(count()); });
      default:
        break;
    }
  }
  if (mods == Qt::ControlModifier) {
    // Ctrl+arrows scroll by one picture, as the one-step buttons do.
    if (event->key() == Qt::Key_Left) return run([&] { SBGaucheClick(SBGauche); });
    if (event->key() == Qt::Key_Right) return run([&] { SBdroiteClick(SBdroite); });
  }
  if (mods == Qt::NoModifier) {
    switch (event->key()) {
      case Qt::Key_Left:
        return run([&] { moveSelection(-1); });
      case Qt::Key_Right:
        return run([&] { moveSelection(+1); });
      case Qt::Key_PageUp:
        return run([&] { SBGaucheClick(SBGpage); });
      case Qt::Key_PageDown:
        return run([&] { SBdroiteClick(SBDpage); });
      case Qt::Key_Home:
        return run([&] { selectPicture(1); });
      case Qt::Key_End:
        return run([&] { selectPicture(count()); });
      default:
        break;
    }
  }
  // Keys the owner takes (the preview, delete and menu keys) stop here; the others go on to the
  // panel.
  if (ownerKey(event)) return;
  BevelPanel::keyPressEvent(event);
}

void ThumbnailStrip::keyReleaseEvent(QKeyEvent* event) {
  // Releasing a held key completes the page it stopped on.
  if (!event->isAutoRepeat()) completePage();
  BevelPanel::keyReleaseEvent(event);
}

void ThumbnailStrip::focusOutEvent(QFocusEvent* event) {
  // Losing the focus also completes the page.
  completePage();
  BevelPanel::focusOutEvent(event);
}

void ThumbnailStrip::showBlankCell() {
  matchScreen();
  StripBitmap = QImage();
  // The bitmap is left one cell wide.
  widenStrip(1);
  {
    QPainter p(&StripBitmap);
    p.drawImage(0, 0, BlankCell);
  }
  PBxIma->repaint();
}

void ThumbnailStrip::wipePictures() {
  // The old bitmap is overwritten before it is dropped, and the last thumbnail is let go too.
  wipeImage(StripBitmap);
  ThumbBitmap = QImage();
  showBlankCell();
}

void ThumbnailStrip::clearCaptions() {
  for (int j = 0; j < kCells; ++j) setCellCaptions(j, QString(), QString());
}

// Only x changes; the frame keeps its row.
void ThumbnailStrip::moveFrameToCell(int cell) { VShape->move(PBxIma->x() + cell * CellWidth, VShape->y()); }

// The inverse of moveFrameToCell, so it holds only for a frame placed there.
int ThumbnailStrip::frameCell() const { return (VShape->x() - PBxIma->x()) / CellWidth; }

}  // namespace kadrix
