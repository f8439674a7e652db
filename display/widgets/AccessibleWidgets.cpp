// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/widgets/AccessibleWidgets.h"

// Qt
#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPointer>
#include <QWidget>

// Standard
#include <algorithm>

// Local
#include "display/PackageModel.h"
#include "display/PictureSelection.h"
#include "display/widgets/PictureView.h"
#include "display/widgets/ThumbnailStrip.h"

namespace kadrix {

namespace {

const StripAnnouncer* announcerOf(const ThumbnailStrip* strip) {
  return strip != nullptr ? strip->announcer() : nullptr;
}

// One cell of the strip: a list item. It holds only its index; what it says
// is read from the model when asked.
class AccessibleCell : public QAccessibleInterface {
 public:
  AccessibleCell(ThumbnailStrip* strip, int index) : strip_(strip), index_(index) {}

  bool isValid() const override { return announcer() != nullptr; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return strip_ ? strip_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(strip_); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  void setText(QAccessible::Text, const QString&) override {}

  QString text(QAccessible::Text t) const override {
    const StripAnnouncer* a = announcer();
    if (a == nullptr || index_ >= a->shown()) return QString();
    if (t == QAccessible::Name) return StripAnnouncer::itemName(a->cell(index_));
    if (t == QAccessible::Description) return StripAnnouncer::itemDescription(a->cell(index_));
    return QString();
  }

  QRect rect() const override {
    if (!strip_) return QRect();
    const QRect r = strip_->cellRect(index_);
    return QRect(strip_->mapToGlobal(r.topLeft()), r.size());
  }

  QAccessible::State state() const override {
    QAccessible::State s;
    const StripAnnouncer* a = announcer();
    if (a == nullptr || index_ >= a->shown()) {
      s.invisible = true;
      return s;
    }
    s.selectable = true;
    s.focusable = true;
    s.selected = a->selected() == index_;
    s.focused = s.selected && strip_->hasFocus();
    return s;
  }

 private:
  const StripAnnouncer* announcer() const { return announcerOf(strip_); }

  QPointer<ThumbnailStrip> strip_;
  int index_;
};

// The strip: a list of its picture cells, then its buttons. The five cell
// interfaces live as long as it does.
class AccessibleStrip : public QAccessibleWidget {
 public:
  explicit AccessibleStrip(ThumbnailStrip* strip) : QAccessibleWidget(strip, QAccessible::List) {
    for (int i = 0; i < kCells; ++i) {
      auto* cell = new AccessibleCell(strip, i);
      ids_[i] = QAccessible::registerAccessibleInterface(cell);
    }
  }
  ~AccessibleStrip() override {
    for (QAccessible::Id id : ids_) QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override { return shownCells() + static_cast<int>(buttons().size()); }

  QAccessibleInterface* child(int index) const override {
    const int shown = shownCells();
    if (index < 0) return nullptr;
    if (index < shown) return QAccessible::accessibleInterface(ids_[index]);
    const QList<QAbstractButton*> b = buttons();
    return index - shown < b.size() ? QAccessible::queryAccessibleInterface(b[index - shown]) : nullptr;
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    for (int i = 0; i < shownCells(); ++i) {
      if (QAccessible::accessibleInterface(ids_[i]) == child) return i;
    }
    const QList<QAbstractButton*> b = buttons();
    for (int i = 0; i < b.size(); ++i) {
      if (child != nullptr && child->object() == b[i]) return shownCells() + i;
    }
    return -1;
  }

  QAccessibleInterface* childAt(int x, int y) const override {
    for (int i = 0; i < childCount(); ++i) {
      QAccessibleInterface* c = child(i);
      if (c != nullptr && c->rect().contains(x, y)) return c;
    }
    return nullptr;
  }

  QAccessibleInterface* focusChild() const override {
    const StripAnnouncer* a = announcer();
    if (a == nullptr || !widget()->hasFocus()) return nullptr;
    const int selected = a->selected();
    return selected >= 0 && selected < shownCells() ? QAccessible::accessibleInterface(ids_[selected])
                                                    : nullptr;
  }

  QAccessibleInterface* cellInterface(int index) const {
    return index >= 0 && index < kCells ? QAccessible::accessibleInterface(ids_[index]) : nullptr;
  }

  static constexpr int kCells = ThumbnailStrip::kCells;

 private:
  const StripAnnouncer* announcer() const { return announcerOf(static_cast<ThumbnailStrip*>(widget())); }
  int shownCells() const {
    const StripAnnouncer* a = announcer();
    return a == nullptr ? 0 : a->shown();
  }
  QList<QAbstractButton*> buttons() const {
    return widget()->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
  }

  QAccessible::Id ids_[kCells] = {};
};

QAccessibleInterface* accessibleFor(const QString& /*className*/, QObject* object) {
  if (auto* image = dynamic_cast<PictureView*>(object)) {
    return new QAccessibleWidget(image, QAccessible::Graphic);
  }
  if (auto* strip = dynamic_cast<ThumbnailStrip*>(object)) return new AccessibleStrip(strip);
  return nullptr;
}

}  // namespace

void installAccessibleWidgets() {
  static const bool installed = [] {
    QAccessible::installFactory(&accessibleFor);
    return true;
  }();
  (void)installed;
}

StripAnnouncer::StripAnnouncer(ThumbnailStrip& strip) : QObject(&strip), strip_(strip) {
  setObjectName(QStringLiteral("stripAnnouncer"));
  strip.installEventFilter(this);
  const PackageModel& model = strip.model();
  connect(&strip.selection(), &PictureSelection::currentChanged, this, [this] { changed(); });
  connect(&model, &QAbstractItemModel::modelReset, this, [this] { changed(); });
  connect(&model, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
            // A thumbnail that arrived changes nothing an item says.
            const bool said = roles.isEmpty() || roles.contains(PackageModel::NameRole) ||
                              roles.contains(Qt::DisplayRole) ||
                              roles.contains(PackageModel::ExtensionRole) ||
                              roles.contains(PackageModel::PictureSizeRole);
            if (said) changed();
          });
}

int StripAnnouncer::shown() const {
  const int32_t first = strip_.firstShown();
  const int32_t count = strip_.model().rowCount();
  if (first < 1 || first > count) return 0;
  return static_cast<int>(std::min<int32_t>(ThumbnailStrip::kCells, count - first + 1));
}

StripAnnouncer::Cell StripAnnouncer::cell(int index) const {
  const PackageModel& model = strip_.model();
  Cell c;
  c.number = strip_.firstShown() + index;
  const QModelIndex row = model.rowOf(c.number);
  c.name = model.data(row, PackageModel::NameRole).toString();
  c.type = model.data(row, PackageModel::ExtensionRole).toString();
  c.size = model.data(row, PackageModel::PictureSizeRole).toSize();
  return c;
}

int StripAnnouncer::selected() const {
  const int32_t cell = strip_.selection().current() - strip_.firstShown();
  return cell >= 0 && cell < shown() ? static_cast<int>(cell) : -1;
}

QString StripAnnouncer::itemName(const Cell& cell) {
  return QStringLiteral("Obraz %1: %2").arg(QString::number(cell.number), cell.name);
}

QString StripAnnouncer::itemDescription(const Cell& cell) {
  return QStringLiteral("typ %1, %2 na %3 pikseli")
      .arg(cell.type, QString::number(cell.size.width()), QString::number(cell.size.height()));
}

void StripAnnouncer::changed() {
  if (pending_) return;
  pending_ = true;
  QMetaObject::invokeMethod(
      this, [this] { announce(); }, Qt::QueuedConnection);
}

void StripAnnouncer::announce() {
  pending_ = false;
  QList<Cell> now;
  const int n = shown();
  for (int i = 0; i < n; ++i) now << cell(i);
  const int selectedNow = selected();
  const bool pageChanged =
      now.size() != said_.size() ||
      !std::equal(now.cbegin(), now.cend(), said_.cbegin(), [](const Cell& a, const Cell& b) {
        return a.number == b.number && a.name == b.name && a.type == b.type && a.size == b.size;
      });
  const bool selectionChanged = selectedNow != lastSelected_ || pageChanged;
  said_ = now;
  const int before = lastSelected_;
  lastSelected_ = selectedNow;
  // Qt hands the events to the accessibility bridges, and they on only to a
  // screen reader that listens; the few made here cost next to nothing.
  auto* strip = dynamic_cast<AccessibleStrip*>(QAccessible::queryAccessibleInterface(&strip_));
  if (strip == nullptr) return;
  if (pageChanged) {
    QAccessibleEvent reorder(strip, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
    for (int i = 0; i < n; ++i) {
      QAccessibleEvent renamed(strip->cellInterface(i), QAccessible::NameChanged);
      QAccessible::updateAccessibility(&renamed);
    }
  }
  if (!selectionChanged) return;
  if (before >= 0 && before < n && before != selectedNow) {
    QAccessible::State unselected;
    unselected.selected = true;
    QAccessibleStateChangeEvent left(strip->cellInterface(before), unselected);
    QAccessible::updateAccessibility(&left);
  }
  announceSelected();
}

void StripAnnouncer::announceSelected() {
  auto* strip = dynamic_cast<AccessibleStrip*>(QAccessible::queryAccessibleInterface(&strip_));
  const int selectedNow = selected();
  if (strip == nullptr || selectedNow < 0) return;
  QAccessibleInterface* item = strip->cellInterface(selectedNow);
  QAccessible::State chosen;
  chosen.selected = true;
  QAccessibleStateChangeEvent selectedEvent(item, chosen);
  QAccessible::updateAccessibility(&selectedEvent);
  QAccessibleEvent selection(item, QAccessible::Selection);
  QAccessible::updateAccessibility(&selection);
  if (strip_.hasFocus()) {
    QAccessibleEvent focus(item, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
  }
}

bool StripAnnouncer::eventFilter(QObject* watched, QEvent* event) {
  // The strip taking the focus hands it on to its selected picture, after
  // Qt has announced the strip itself.
  if (watched == &strip_ && event->type() == QEvent::FocusIn) {
    QMetaObject::invokeMethod(
        this, [this] { announceSelected(); }, Qt::QueuedConnection);
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace kadrix
