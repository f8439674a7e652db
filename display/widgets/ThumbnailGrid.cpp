// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/widgets/ThumbnailGrid.h"

// Qt
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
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

constexpr int kPad = 4;  // around a cell, inside its item

int cellHeightFor(int size) { return size * CellHeight / CellWidth; }

// Paints one item: the blank cell with the thumbnail in memory (or the
// damaged cell), and the number and name under it; a selected item on the
// selection's colour.
class GridDelegate : public QStyledItemDelegate {
 public:
  explicit GridDelegate(ThumbnailGrid& grid) : QStyledItemDelegate(&grid), grid_(grid) {}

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
    if (model.damaged(n)) {
      if (damagedCell_.isNull() || damagedCell_.devicePixelRatio() != box.ratio) {
        damagedCell_ = makeDamagedCell(box.ratio);
      }
      painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
      painter->drawImage(cell, damagedCell_);
    } else {
      painter->fillRect(cell, Qt::white);
      painter->setPen(Qt::black);
      painter->drawRect(cell.adjusted(0, 0, -1, -1));
      if (const CachedThumbnail* t = model.cachedThumbnail(n, box)) {
        drawThumbnail(*painter, cell.topLeft(), t->ThumbBitmap, t->fit);
      }
    }
    const QRect caption(item.x() + kPad, cell.bottom() + 1 + kPad / 2, box.width,
                        item.bottom() - cell.bottom() - kPad / 2);
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QString name = index.data(PackageModel::NameRole).toString();
    const QString text = QStringLiteral("%1  %2").arg(QString::number(n), name);
    painter->drawText(caption, Qt::AlignLeft | Qt::AlignVCenter,
                      option.fontMetrics.elidedText(text, Qt::ElideRight, caption.width()));
    if ((option.state & QStyle::State_HasFocus) != 0) {
      QPen pen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
      pen.setStyle(Qt::DotLine);
      painter->setPen(pen);
      painter->setBrush(Qt::NoBrush);
      painter->drawRect(item.adjusted(1, 1, -2, -2));
    }
    painter->restore();
  }

 private:
  ThumbnailGrid& grid_;
  mutable QImage damagedCell_;
};

}  // namespace

ThumbnailGrid::ThumbnailGrid(PackageModel& model, PictureSelection& selection, QWidget* parent)
    : QListView(parent), model_(model), selection_(selection) {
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
  setDragEnabled(false);
  setFocusPolicy(Qt::StrongFocus);
  setItemDelegate(new GridDelegate(*this));
  setModel(&model_);
  setSelectionModel(&selection_.itemSelection());
  setContextMenuPolicy(Qt::DefaultContextMenu);

  settle_ = new QTimer(this);
  settle_->setSingleShot(true);
  settle_->setInterval(kSettleMs);
  QObject::connect(settle_, &QTimer::timeout, this, [this] {
    // Not a command of the user's: only an error goes to the owner's guard.
    try {
      loadInSight();
    } catch (...) {
      guarded([error = std::current_exception()] { std::rethrow_exception(error); });
    }
  });
  QObject::connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
    // The package changed: the selection's row again, and its thumbnails.
    const QModelIndex current = model_.rowOf(selection_.current());
    if (current.isValid()) scrollTo(current);
    scheduleLoad();
  });
  QObject::connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    if (index.isValid() && onPreview_) onPreview_();
  });
  resizeCells();
}

void ThumbnailGrid::guarded(const std::function<void()>& action) {
  if (guard_) {
    guard_(action);
  } else {
    action();
  }
}

ThumbnailBox ThumbnailGrid::cellBox() const {
  return ThumbnailBox{size_, cellHeightFor(size_), devicePixelRatioF()};
}

void ThumbnailGrid::setThumbnailSize(int size) {
  size = std::clamp(size, kMinSize, kMaxSize);
  if (size == size_) return;
  size_ = size;
  resizeCells();
  const QModelIndex current = currentIndex();
  if (current.isValid()) scrollTo(current, QAbstractItemView::PositionAtCenter);
  if (onSizeChanged_) onSizeChanged_(size_);
}

void ThumbnailGrid::resizeCells() {
  // Uniform items: the delegate's size is asked again once the layout is
  // redone.
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const QSize item = itemDelegate()->sizeHint(option, QModelIndex());
  setGridSize(item + QSize(spacing(), spacing()));
  verticalScrollBar()->setSingleStep(std::max(1, item.height() / 4));
  scheduleDelayedItemsLayout();
  viewport()->update();
  scheduleLoad();
}

void ThumbnailGrid::scheduleLoad() { settle_->start(); }

bool ThumbnailGrid::loadPending() const { return settle_->isActive(); }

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
  settle_->stop();
  if (!isVisible()) return;
  model_.sync();
  const auto [first, last] = picturesInSight();
  if (first > last) return;
  const ThumbnailBox box = cellBox();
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
  if (mods == Qt::NoModifier) {
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        event->accept();
        if (onPreview_) onPreview_();
        return;
      case Qt::Key_Delete:
        event->accept();
        if (onDelete_) onDelete_();
        return;
      default:
        break;
    }
  }
  guarded([&] { QListView::keyPressEvent(event); });
}

void ThumbnailGrid::wheelEvent(QWheelEvent* event) {
  if ((event->modifiers() & Qt::ControlModifier) == 0) return QListView::wheelEvent(event);
  event->accept();
  // One notch (120) is one step; a touchpad's small deltas add up.
  wheelRest_ += event->angleDelta().y();
  const int steps = wheelRest_ / 120;
  if (steps == 0) return;
  wheelRest_ -= steps * 120;
  setThumbnailSize(size_ + steps * kSizeStep);
}

void ThumbnailGrid::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  scheduleLoad();
}

void ThumbnailGrid::showEvent(QShowEvent* event) {
  QListView::showEvent(event);
  const QModelIndex current = model_.rowOf(selection_.current());
  if (current.isValid()) scrollTo(current);
  scheduleLoad();
}

void ThumbnailGrid::scrollContentsBy(int dx, int dy) {
  QListView::scrollContentsBy(dx, dy);
  scheduleLoad();
}

void ThumbnailGrid::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  if (onPopup_) onPopup_(event->globalPos());
}

void ThumbnailGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QListView::currentChanged(current, previous);
  if (current.isValid()) scrollTo(current);
  if (isVisible() && onSelectionChanged_) onSelectionChanged_();
}

}  // namespace kadrix
