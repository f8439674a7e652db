// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/widgets/ThumbnailGrid.h"

// Qt
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWheelEvent>

// Standard
#include <algorithm>

// Local
#include "display/PackageModel.h"
#include "display/PictureSelection.h"
#include "display/widgets/Look.h"

namespace kadrix {

namespace {

// sizeHint adds kPad on both sides across and 3*kPad down, room above the cell and around the
// caption line.
constexpr int kPad = 4;  // around a cell, inside its item

// Multiplies before dividing so the integer division loses less; the result rounds down.
int cellHeightFor(int size) { return size * CellHeight / CellWidth; }

// Paints one item: the blank cell with the thumbnail in memory (or the
// damaged cell), and the number and name under it; a selected item on the
// selection's colour.
class GridDelegate : public QStyledItemDelegate {
 public:
  // Parented to the grid, so Qt deletes it with the grid; the reference gives it the grid's size,
  // cell box and model.
  explicit GridDelegate(ThumbnailGrid& grid) : QStyledItemDelegate(&grid), grid_(grid) {}

  // Every item gets the same size, which the grid's uniform item sizes rely on; the index is never
  // read. Height is the cell, one line of the view's font and the padding.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    const int size = grid_.thumbnailSize();
    return QSize(size + 2 * kPad, cellHeightFor(size) + option.fontMetrics.height() + 3 * kPad);
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int32_t n = PackageModel::pictureNumber(index);
    const ThumbnailBox box = grid_.cellBox();
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const QRect item = option.rect;
    painter->save();
    painter->fillRect(
        item, selected ? option.palette.color(QPalette::Highlight) : option.palette.color(QPalette::Base));
    const QRect cell(item.x() + kPad, item.y() + kPad, box.width, box.height);
    PackageModel& model = grid_.packageModel();
    // The damaged cell image is made once and kept, remade only when the box's device ratio
    // changes, e.g. when the grid moves to a screen with another ratio.
    if (model.damaged(n)) {
      if (damagedCell_.isNull() || damagedCell_.devicePixelRatio() != box.ratio) {
        damagedCell_ = makeDamagedCell(box.ratio);
      }
      // The kept image is scaled into the current cell, so a new thumbnail size needs no new
      // image; smoothing softens that scaling.
      painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
      painter->drawImage(cell, damagedCell_);
    } else {
      // A blank white frame is drawn first, so a picture with no thumbnail yet shows an empty cell
      // until loadInSight repaints it.
      painter->fillRect(cell, Qt::white);
      painter->setPen(Qt::black);
      painter->drawRect(cell.adjusted(0, 0, -1, -1));
      if (const CachedThumbnail* t = model.cachedThumbnail(n, box)) {
        drawThumbnail(*painter, cell.topLeft(), t->ThumbBitmap, t->fit);
      }
    }
    // Starts kPad/2 below the cell and runs to the item's bottom, as wide as the cell.
    const QRect caption(item.x() + kPad, cell.bottom() + 1 + kPad / 2, box.width,
                        item.bottom() - cell.bottom() - kPad / 2);
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QString name = index.data(PackageModel::NameRole).toString();
    // Number and name separated by two spaces, cut with an ellipsis to the caption width.
    const QString text = QStringLiteral("%1  %2").arg(QString::number(n), name);
    painter->drawText(caption, Qt::AlignLeft | Qt::AlignVCenter,
                      option.fontMetrics.elidedText(text, Qt::ElideRight, caption.width()));
    if ((option.state & QStyle::State_HasFocus) != 0) {
      QPen pen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
      pen.setStyle(Qt::DotLine);
      painter->setPen(pen);
      painter->setBrush(Qt::NoBrush);
      // Inset by one so the dotted focus frame stays inside the item.
      painter->drawRect(item.adjusted(1, 1, -2, -2));
    }
    painter->restore();
  }

 private:
  ThumbnailGrid& grid_;
  // Mutable because paint is const yet keeps this image between calls.
  mutable QImage damagedCell_;
};

}  // namespace

ThumbnailGrid::ThumbnailGrid(PackageModel& model, PictureSelection& selection, QWidget* parent)
    : QListView(parent),
      model_(model),
      selection_(selection),
      dragToken_(QRandomGenerator::system()->generate64()) {
  // Icon mode flowing left to right with wrapping and Adjust: a resize lays the items out again in
  // as many columns as fit. Static movement keeps Qt's own item moving off.
  setViewMode(QListView::IconMode);
  setFlow(QListView::LeftToRight);
  setWrapping(true);
  setResizeMode(QListView::Adjust);
  setMovement(QListView::Static);
  setUniformItemSizes(true);
  setLayoutMode(QListView::SinglePass);
  setSpacing(2);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // The grid starts its own drags and takes only its own drops (see above).
  setDragEnabled(false);
  // Drag events of a scroll area arrive at its viewport, so drops are accepted there.
  viewport()->setAcceptDrops(true);
  setFocusPolicy(Qt::StrongFocus);
  setItemDelegate(new GridDelegate(*this));
  setModel(&model_);
  // The grid works on the selection's own item selection model, so a click in the grid and a
  // change made through PictureSelection are the same state.
  setSelectionModel(&selection_.itemSelection());
  setContextMenuPolicy(Qt::DefaultContextMenu);

  // settle_ delays loading: each scroll, resize, size change or row change restarts it, and only
  // once kSettleMs pass without a restart are the thumbnails in sight loaded.
  settle_ = new QTimer(this);
  settle_->setSingleShot(true);
  settle_->setInterval(kSettleMs);
  QObject::connect(settle_, &QTimer::timeout, this, [this] {
    // Not a command of the user's: only an error goes to the owner's guard.
    try {
      loadInSight();
    } catch (...) {
      // The exception is caught here and thrown again inside guarded, so the owner's guard
      // receives it.
      guarded([error = std::current_exception()] { std::rethrow_exception(error); });
    }
  });
  QObject::connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
    // The package changed: the selection's row again, and its thumbnails.
    const QModelIndex current = model_.rowOf(selection_.current());
    if (current.isValid()) scrollTo(current);
    scheduleLoad();
  });
  // A drag's numbers name pictures of the rows as they were when it began:
  // any change of the rows makes them stale.
  const auto rowsChanged = [this] { ++rowsState_; };
  // rowsState_ goes into each drag header, so any of these signals between the start of a drag and
  // its drop makes the headers differ.
  QObject::connect(&model_, &QAbstractItemModel::modelReset, this, rowsChanged);
  QObject::connect(&model_, &QAbstractItemModel::rowsInserted, this, rowsChanged);
  QObject::connect(&model_, &QAbstractItemModel::rowsRemoved, this, rowsChanged);
  QObject::connect(&model_, &QAbstractItemModel::rowsMoved, this, rowsChanged);
  QObject::connect(&model_, &QAbstractItemModel::layoutChanged, this, rowsChanged);
  // Pictures in, out or moved: the cells now in sight may lack thumbnails.
  QObject::connect(&model_, &QAbstractItemModel::rowsInserted, this, [this] { scheduleLoad(); });
  QObject::connect(&model_, &QAbstractItemModel::rowsRemoved, this, [this] { scheduleLoad(); });
  QObject::connect(&model_, &QAbstractItemModel::rowsMoved, this, [this] { scheduleLoad(); });
  QObject::connect(&model_, &QAbstractItemModel::layoutChanged, this, [this] { scheduleLoad(); });
  // A double-click on empty space gives an invalid index and opens nothing.
  QObject::connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    if (index.isValid() && onPreview_) onPreview_();
  });
  // Sets the grid size from the starting size_ before the first layout.
  resizeCells();
}

ThumbnailBox ThumbnailGrid::cellBox() const {
  // Width is size_, height follows from it, and the current device ratio goes with them; the model
  // is given this box both for lookup and for loading.
  return ThumbnailBox{size_, cellHeightFor(size_), devicePixelRatioF(), ThumbnailKind::Scaled};
}

void ThumbnailGrid::setThumbnailSize(int size) {
  // A size outside the range is clamped, and an unchanged one does nothing: Ctrl+Plus at kMaxSize
  // neither lays out again nor notifies the owner.
  size = std::clamp(size, kMinSize, kMaxSize);
  if (size == size_) return;
  size_ = size;
  resizeCells();
  const QModelIndex current = currentIndex();
  // After the cells grow or shrink, the current picture is brought back into view, centred.
  if (current.isValid()) scrollTo(current, QAbstractItemView::PositionAtCenter);
  if (onSizeChanged_) onSizeChanged_(size_);
}

void ThumbnailGrid::resizeCells() {
  // Uniform items: the delegate's size is asked again once the layout is
  // redone.
  QStyleOptionViewItem option;
  // An option filled as the view's own gives the delegate the view's font metrics, which set the
  // caption height.
  initViewItemOption(&option);
  const QSize item = itemDelegate()->sizeHint(option, QModelIndex());
  // Each grid cell is the item plus the spacing in both directions.
  setGridSize(item + QSize(spacing(), spacing()));
  // Scrolling is per pixel, so one wheel or arrow step moves a quarter of an item, at least 1
  // pixel.
  verticalScrollBar()->setSingleStep(std::max(1, item.height() / 4));
  scheduleDelayedItemsLayout();
  viewport()->update();
  scheduleLoad();
}

// Starting a running single-shot timer pushes its timeout back, so a burst of calls loads once.
void ThumbnailGrid::scheduleLoad() { settle_->start(); }

bool ThumbnailGrid::loadPending() const { return settle_->isActive(); }

// Returns one-based picture numbers, both ends inclusive: first is a row index plus one, and
// after, the zero-based index of the first row wholly below, is the last number in sight. E.g.
// rows 3 to 7 visible: after is 8 and the result is {4, 8}. Nothing in sight gives {1, 0}.
std::pair<int32_t, int32_t> ThumbnailGrid::picturesInSight() const {
  const int rows = model_.rowCount();
  const QRect sight = viewport()->rect();
  if (rows == 0 || sight.isEmpty()) return {1, 0};
  // The items go left to right and then down, so their rectangles' tops and
  // bottoms never decrease with the row.
  const auto firstBelow = [&](auto test) {
    int lo = 0;
    int hi = rows;
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (test(visualRect(model_.index(mid)))) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    return lo;
  };
  const int first = firstBelow([&](const QRect& r) { return r.bottom() >= sight.top(); });
  const int after = firstBelow([&](const QRect& r) { return r.top() > sight.bottom(); });
  return {first + 1, after};
}

void ThumbnailGrid::loadInSight() {
  // Stopping the timer keeps a pending timeout from loading the same cells again after a direct
  // call.
  settle_->stop();
  // A hidden grid loads nothing; showEvent schedules a load again.
  if (!isVisible()) return;
  model_.sync();
  const auto [first, last] = picturesInSight();
  // first > last means no picture is in sight.
  if (first > last) return;
  const ThumbnailBox box = cellBox();
  // A loaded or failed picture repaints only its own cell; a failure also goes to onDamaged_ with
  // its error.
  model_.loadThumbnails(
      first, last, [](int32_t) {},
      [&](int32_t n, const CachedThumbnail&) { viewport()->update(visualRect(model_.rowOf(n))); },
      [&](int32_t n, const std::exception_ptr& error) {
        viewport()->update(visualRect(model_.rowOf(n)));
        if (onDamaged_) onDamaged_(n, error);
      },
      box);
  if (!preload_) return;
  // After the events already waiting, so the cells are painted first.
  QTimer::singleShot(0, this, [this, first = first, last = last, box] {
    if (!preload_ || !isVisible() || settle_->isActive() || last > model_.rowCount()) return;
    try {
      model_.preloadAround(first, last, box);
    } catch (...) {
      // Nothing preloaded: the screens decode when they come into sight.
    }
  });
}

void ThumbnailGrid::keyPressEvent(QKeyEvent* event) {
  // The keypad bit is masked off so the keypad's plus and minus also zoom; Shift is allowed
  // because plus needs it on some layouts, and Equal is the same key without Shift.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
    switch (event->key()) {
      case Qt::Key_Plus:
      case Qt::Key_Equal:
        event->accept();
        return setThumbnailSize(size_ + kSizeStep);
      case Qt::Key_Minus:
        event->accept();
        return setThumbnailSize(size_ - kSizeStep);
      default:
        break;
    }
  }
  // When ownerKey reports the key handled, the view's own navigation is skipped.
  if (ownerKey(event)) return;
  // Qt's handling runs inside guarded, so an exception thrown by what it triggers reaches the
  // owner's guard.
  guarded([&] { QListView::keyPressEvent(event); });
}

void ThumbnailGrid::wheelEvent(QWheelEvent* event) {
  // Without Ctrl the wheel scrolls as usual.
  if ((event->modifiers() & Qt::ControlModifier) == 0) return QListView::wheelEvent(event);
  event->accept();
  // One notch (120) is one step; a touchpad's small deltas add up.
  wheelRest_ += event->angleDelta().y();
  // Division truncates toward zero and the rest keeps its sign: deltas 50, 50, 50 make 150, one
  // step with 30 left; a following -130 makes -100, no step.
  const int steps = wheelRest_ / 120;
  if (steps == 0) return;
  wheelRest_ -= steps * 120;
  setThumbnailSize(size_ + steps * kSizeStep);
}

void ThumbnailGrid::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  // A new size changes which cells are in sight.
  scheduleLoad();
}

void ThumbnailGrid::showEvent(QShowEvent* event) {
  QListView::showEvent(event);
  const QModelIndex current = model_.rowOf(selection_.current());
  // Brings the selected picture into view each time the grid is shown, then loads what is in
  // sight.
  if (current.isValid()) scrollTo(current);
  scheduleLoad();
}

void ThumbnailGrid::scrollContentsBy(int dx, int dy) {
  QListView::scrollContentsBy(dx, dy);
  scheduleLoad();
}

void ThumbnailGrid::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  // The grid only reports the screen position; the menu is the owner's.
  if (onPopup_) onPopup_(event->globalPos());
}

void ThumbnailGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QListView::currentChanged(current, previous);
  if (current.isValid()) scrollTo(current);
  // Only a visible grid tells the owner; a change while hidden goes unreported.
  if (isVisible() && onSelectionChanged_) onSelectionChanged_();
}

void ThumbnailGrid::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const QModelIndex index = indexAt(at);
  const int32_t n = PackageModel::pictureNumber(index);
  const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
  // Every press clears the drag state an earlier press left.
  pressed_ = QPersistentModelIndex();
  keptSeveral_ = false;
  // Left button with Shift or Control on a picture is handled here without Qt's selection
  // handling: Shift extends, Control toggles, and both together do neither.
  if (event->button() == Qt::LeftButton && index.isValid() && mods != Qt::NoModifier) {
    // Several pictures, as on the strip.
    event->accept();
    setFocus(Qt::MouseFocusReason);
    const int32_t current = selection_.current();
    guarded([&] {
      if (mods == Qt::ShiftModifier) {
        selection_.extendTo(n);
      } else if (mods == Qt::ControlModifier) {
        selection_.toggle(n);
      }
    });
    // A new current picture told the owner already (currentChanged).
    if (selection_.current() == current && onSelectionChanged_) onSelectionChanged_();
    return;
  }
  if (event->button() == Qt::LeftButton && index.isValid()) {
    // A press on one of several selected pictures may start a drag of them all, so
    // selectionCommand must not narrow the selection yet.
    keptSeveral_ = selection_.isSelected(n) && selection_.selected().size() > 1;
    pressed_ = index;
    pressAt_ = at;
  }
  guarded([&] { QListView::mousePressEvent(event); });
}

QItemSelectionModel::SelectionFlags ThumbnailGrid::selectionCommand(const QModelIndex& index,
                                                                    const QEvent* event) const {
  // A right press on a picture that is unselected, or selected alone, falls through to Qt and
  // selects it.
  if (event != nullptr && event->type() == QEvent::MouseButtonPress &&
      static_cast<const QMouseEvent*>(event)->button() == Qt::RightButton && index.isValid() &&
      selection_.isSelected(PackageModel::pictureNumber(index)) && selection_.selected().size() > 1) {
    // The popup acts on the pictures selected, as on the strip.
    return QItemSelectionModel::NoUpdate;
  }
  if (keptSeveral_ && event != nullptr) {
    // The press keeps the pictures selected for a drag; a release on the
    // same picture, with no drag between, selects it alone.
    if (event->type() == QEvent::MouseButtonPress) return QItemSelectionModel::NoUpdate;
    if (event->type() == QEvent::MouseButtonRelease) {
      return index.isValid() && index == pressed_ ? QItemSelectionModel::ClearAndSelect
                                                  : QItemSelectionModel::NoUpdate;
    }
  }
  return QListView::selectionCommand(index, event);
}

void ThumbnailGrid::mouseMoveEvent(QMouseEvent* event) {
  // The distance is |dx| + |dy| from the press, against the platform's start-drag distance;
  // startPictureDrag clears pressed_, so one press starts at most one drag.
  if (pressed_.isValid() && (event->buttons() & Qt::LeftButton) != 0) {
    // Until the drag begins the selection stays as the press left it.
    event->accept();
    if ((event->position().toPoint() - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
      guarded([this] { startPictureDrag(); });
    }
    return;
  }
  QListView::mouseMoveEvent(event);
}

void ThumbnailGrid::mouseReleaseEvent(QMouseEvent* event) {
  // Qt's release runs first, while keptSeveral_ and pressed_ are still set, so selectionCommand
  // can turn a click on one of several selected pictures into selecting it alone; only then is the
  // press state cleared.
  guarded([&] { QListView::mouseReleaseEvent(event); });
  pressed_ = QPersistentModelIndex();
  keptSeveral_ = false;
}

QByteArray ThumbnailGrid::dragHeader() {
  // The rows as the package has them now: a change not yet announced is
  // announced first.
  model_.sync();
  // Process id, this grid's token and the row-change count, space-separated and ending in a
  // newline, e.g. "4711 9876543210 5\n".
  return QByteArray::number(QCoreApplication::applicationPid()) + ' ' + QByteArray::number(dragToken_) + ' ' +
         QByteArray::number(rowsState_) + '\n';
}

QMimeData* ThumbnailGrid::pictureDragData(const std::vector<int32_t>& pictures) {
  QByteArray bytes = dragHeader();
  // The picture numbers follow the header, one space between each, in the order given.
  for (size_t i = 0; i < pictures.size(); ++i) {
    if (i > 0) bytes += ' ';
    bytes += QByteArray::number(pictures[i]);
  }
  // The QDrag that receives this data takes ownership of it.
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(kPictureOrderType), bytes);
  return data;
}

std::optional<std::vector<int32_t>> ThumbnailGrid::draggedPictures(const QMimeData* data) {
  if (data == nullptr) return std::nullopt;
  const QString type = QString::fromLatin1(kPictureOrderType);
  if (!data->hasFormat(type)) return std::nullopt;
  const QByteArray bytes = data->data(type);
  // Another grid's bytes are only compared, never read.
  const QByteArray header = dragHeader();
  if (!bytes.startsWith(header)) return std::nullopt;
  const int32_t count = model_.rowCount();
  std::vector<int32_t> pictures;
  for (const QByteArray& word : bytes.mid(header.size()).split(' ')) {
    bool ok = false;
    const int n = word.toInt(&ok);
    // Each word must parse, lie in 1..count and exceed the one before; one bad word refuses the
    // whole drop. E.g. "2 5 9" with 8 rows fails on 9, and an empty list fails because its one
    // empty word does not parse.
    if (!ok || n < 1 || n > count || (!pictures.empty() && n <= pictures.back())) return std::nullopt;
    pictures.push_back(n);
  }
  return pictures;
}

void ThumbnailGrid::startPictureDrag() {
  // The view catches up with the package first; a press on a picture it no
  // longer has drags nothing.
  model_.sync();
  // Copied before pressed_ is cleared; after the sync it is invalid when its row has gone.
  const QModelIndex from = pressed_;
  pressed_ = QPersistentModelIndex();
  keptSeveral_ = false;
  // The whole selection is dragged, not only the picture pressed.
  const std::vector<int32_t> pictures = selection_.selected();
  if (pictures.empty() || !from.isValid()) return;
  auto* drag = new QDrag(this);
  drag->setMimeData(pictureDragData(pictures));
  // The cell pressed goes with the mouse.
  const QRect cell = visualRect(from);
  // The pressed cell as now painted; the hotspot keeps the mouse at the same point within it.
  drag->setPixmap(viewport()->grab(cell));
  drag->setHotSpot(pressAt_ - cell.topLeft());
  // exec returns only when the drag ends, by a drop or a cancel; only a move is offered.
  drag->exec(Qt::MoveAction, Qt::MoveAction);
  // Clears the drop bar however the drag ended.
  setDropLine(0);
}

int32_t ThumbnailGrid::dropTarget(QPoint pos) const {
  const QModelIndex under = indexAt(pos);
  // Over a cell the pictures go before that cell's picture.
  if (under.isValid()) return PackageModel::pictureNumber(under);
  // Between cells: the first cell after pos as the rows are read.
  const int rows = model_.rowCount();
  int lo = 0;
  int hi = rows;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    const QRect r = visualRect(model_.index(mid));
    // Searches for the first row below pos, or on pos's line and to its right.
    if (r.top() > pos.y() || (r.bottom() >= pos.y() && r.left() > pos.x())) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  // Zero-based index plus one; rows + 1 means after the last picture, e.g. past the end of the
  // last line.
  return lo + 1;
}

void ThumbnailGrid::setDropLine(int32_t before) {
  // 0 means no bar; the viewport repaints only on a change.
  if (before == dropLine_) return;
  dropLine_ = before;
  viewport()->update();
}

void ThumbnailGrid::dragEnterEvent(QDragEnterEvent* event) {
  // Data not from this grid in its present state is ignored, so no drop is offered.
  if (!draggedPictures(event->mimeData())) return event->ignore();
  event->setDropAction(Qt::MoveAction);
  event->accept();
  setDropLine(dropTarget(event->position().toPoint()));
}

void ThumbnailGrid::dragMoveEvent(QDragMoveEvent* event) {
  if (!draggedPictures(event->mimeData())) {
    setDropLine(0);
    return event->ignore();
  }
  event->setDropAction(Qt::MoveAction);
  event->accept();
  setDropLine(dropTarget(event->position().toPoint()));
  // Near the top or the bottom the grid scrolls on.
  const int margin = autoScrollMargin();
  const int y = event->position().toPoint().y();
  // Scrolling starts only while the drag is within the auto-scroll margin of the viewport's top or
  // bottom.
  if (hasAutoScroll() && (y < margin || y > viewport()->height() - margin)) startAutoScroll();
}

void ThumbnailGrid::dragLeaveEvent(QDragLeaveEvent* event) {
  // Leaving stops the scrolling and clears the bar.
  stopAutoScroll();
  setDropLine(0);
  event->accept();
}

void ThumbnailGrid::dropEvent(QDropEvent* event) {
  stopAutoScroll();
  setDropLine(0);
  const std::optional<std::vector<int32_t>> pictures = draggedPictures(event->mimeData());
  if (!pictures) return event->ignore();
  event->setDropAction(Qt::MoveAction);
  event->accept();
  const int32_t before = dropTarget(event->position().toPoint());
  // The owner moves the pictures; the grid only reports them and the number they go before.
  if (onMove_) onMove_(*pictures, before);
}

void ThumbnailGrid::paintEvent(QPaintEvent* event) {
  QListView::paintEvent(event);
  const int32_t count = model_.rowCount();
  // 0 is no bar; a value past count + 1, or an empty grid, draws nothing.
  if (dropLine_ < 1 || dropLine_ > count + 1 || count == 0) return;
  // An upright bar in the gap before the cell (after the last one), with
  // short bars across its ends.
  const bool atEnd = dropLine_ > count;
  const QRect cell = visualRect(model_.index(atEnd ? count - 1 : dropLine_ - 1));
  const int x = atEnd ? cell.right() + 1 + spacing() / 2 : cell.left() - 1 - spacing() / 2;
  QPainter painter(viewport());
  const QColor colour = palette().color(QPalette::Text);
  // A bar 3 pixels wide centred on x, the cell's height, with caps 9 pixels wide and 3 high at its
  // top and bottom.
  painter.fillRect(QRect(x - 1, cell.top(), 3, cell.height()), colour);
  painter.fillRect(QRect(x - 4, cell.top(), 9, 3), colour);
  painter.fillRect(QRect(x - 4, cell.bottom() - 2, 9, 3), colour);
}

}  // namespace kadrix
