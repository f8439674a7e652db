// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/widgets/AccessibleWidgets.h"

// Qt
#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QWidget>

// Standard
#include <algorithm>
#include <utility>

// Local
#include "display/PackageModel.h"
#include "display/PictureSelection.h"
#include "display/widgets/PictureView.h"
#include "display/widgets/ThumbnailStrip.h"
#include "platform/Messages.h"

namespace kadrix {

namespace {

const StripAnnouncer* announcerOf(const ThumbnailStrip* strip) {
  return strip != nullptr ? strip->announcer() : nullptr;
}

// One picture on the strip: a list item. It holds only the picture's number;
// what it says is read from the model when asked. Its cell is the number's
// place on the page shown; off the page it is invisible and no child of the
// list.
class AccessibleCell : public QAccessibleInterface {
 public:
  AccessibleCell(ThumbnailStrip* strip, int32_t number) : strip_(strip), number_(number) {}

  int32_t number() const { return number_; }
  // Its cell, or -1 when the picture is not on the page shown.
  int cell() const {
    const StripAnnouncer* a = announcer();
    if (a == nullptr) return -1;
    const int32_t index = number_ - strip_->firstShown();
    return index >= 0 && index < a->shown() ? static_cast<int>(index) : -1;
  }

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
    const int c = cell();
    if (c < 0) return QString();
    if (t == QAccessible::Name) return StripAnnouncer::itemName(announcer()->cell(c));
    if (t == QAccessible::Description) return StripAnnouncer::itemDescription(announcer()->cell(c));
    return QString();
  }

  QRect rect() const override {
    const int c = cell();
    if (c < 0) return QRect();
    const QRect r = strip_->cellRect(c);
    return QRect(strip_->mapToGlobal(r.topLeft()), r.size());
  }

  QAccessible::State state() const override {
    QAccessible::State s;
    const int c = cell();
    if (c < 0) {
      s.invisible = true;
      return s;
    }
    s.selectable = true;
    s.focusable = true;
    s.selected = announcer()->selected() == c;
    s.focused = s.selected && strip_->hasFocus();
    return s;
  }

 private:
  const StripAnnouncer* announcer() const { return announcerOf(strip_); }

  QPointer<ThumbnailStrip> strip_;
  int32_t number_;
};

// The strip: a list of the pictures shown, then its buttons. Each picture
// is an item of its own, made when first asked for and kept while the
// package stays as it is, so the focus moving to another picture always
// moves to another item (a screen reader speaks it even when it lands on the
// same cell) and a picture seen again is the item it was.
class AccessibleStrip : public QAccessibleWidget {
 public:
  explicit AccessibleStrip(ThumbnailStrip* strip) : QAccessibleWidget(strip, QAccessible::List) {}
  ~AccessibleStrip() override {
    for (QAccessible::Id id : std::as_const(items_)) QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override { return shownCells() + static_cast<int>(buttons().size()); }

  QAccessibleInterface* child(int index) const override {
    const int shown = shownCells();
    if (index < 0) return nullptr;
    if (index < shown) return item(strip()->firstShown() + index);
    const QList<QAbstractButton*> b = buttons();
    return index - shown < b.size() ? QAccessible::queryAccessibleInterface(b[index - shown]) : nullptr;
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    if (const auto* cell = dynamic_cast<const AccessibleCell*>(child)) {
      return items_.value(cell->number()) == QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child))
                 ? cell->cell()
                 : -1;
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
    if (a == nullptr || !widget()->hasFocus() || a->selected() < 0) return nullptr;
    return item(strip()->firstShown() + a->selected());
  }

  // The item of picture number, made when there is none yet.
  QAccessibleInterface* item(int32_t number) const {
    if (!items_.contains(number)) {
      items_.insert(number, QAccessible::registerAccessibleInterface(new AccessibleCell(strip(), number)));
    }
    return QAccessible::accessibleInterface(items_.value(number));
  }
  // Hands over every item made so far (the package changed): the caller
  // deletes them once the new ones are made, so no new item takes an old
  // one's id.
  QList<QAccessible::Id> takeItems() {
    const QList<QAccessible::Id> ids = items_.values();
    items_.clear();
    return ids;
  }

 private:
  ThumbnailStrip* strip() const { return static_cast<ThumbnailStrip*>(widget()); }
  const StripAnnouncer* announcer() const { return announcerOf(strip()); }
  int shownCells() const {
    const StripAnnouncer* a = announcer();
    return a == nullptr ? 0 : a->shown();
  }
  QList<QAbstractButton*> buttons() const {
    return widget()->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
  }

  mutable QHash<int32_t, QAccessible::Id> items_;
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
  // Pictures in, out or moved change the cells as a new package does.
  const auto reset = [this] {
    reset_ = true;
    changed();
  };
  connect(&model, &QAbstractItemModel::modelReset, this, reset);
  connect(&model, &QAbstractItemModel::rowsInserted, this, reset);
  connect(&model, &QAbstractItemModel::rowsRemoved, this, reset);
  connect(&model, &QAbstractItemModel::rowsMoved, this, reset);
  connect(&model, &QAbstractItemModel::layoutChanged, this, reset);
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
  c.damaged = model.data(row, PackageModel::DamagedRole).toBool();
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
  const QString description =
      QStringLiteral("typ %1, %2 na %3 pikseli")
          .arg(cell.type, QString::number(cell.size.width()), QString::number(cell.size.height()));
  return cell.damaged ? QString::fromUtf8(Messages::kPictureDamaged) + QStringLiteral(", ") + description
                      : description;
}

void StripAnnouncer::changed() {
  if (pending_) return;
  pending_ = true;
  QMetaObject::invokeMethod(
      this, [this] { announce(); }, Qt::QueuedConnection);
}

void StripAnnouncer::announce() {
  pending_ = false;
  auto* strip = dynamic_cast<AccessibleStrip*>(QAccessible::queryAccessibleInterface(&strip_));
  if (strip == nullptr) return;
  QHash<int32_t, Cell> now;
  for (int i = 0; i < shown(); ++i) {
    const Cell c = cell(i);
    now.insert(c.number, c);
  }
  const auto same = [](const Cell& a, const Cell& b) {
    return a.name == b.name && a.type == b.type && a.size == b.size && a.damaged == b.damaged;
  };
  // Qt hands the events to the accessibility bridges, and they on only to a
  // screen reader that listens; the few made here cost next to nothing.
  const auto send = [](QAccessibleInterface* item, QAccessible::Event type) {
    QAccessibleEvent event(item, type);
    QAccessible::updateAccessibility(&event);
  };
  bool reordered = false;
  if (reset_) {
    // A changed package: every picture shown is a new item.
    const QList<QAccessible::Id> old = strip->takeItems();
    for (const Cell& c : std::as_const(now)) send(strip->item(c.number), QAccessible::ObjectCreated);
    for (QAccessible::Id id : old) {
      send(QAccessible::accessibleInterface(id), QAccessible::ObjectDestroyed);
      QAccessible::deleteAccessibleInterface(id);
    }
    reordered = true;
  } else {
    // Another page: pictures leave it and come onto it.
    for (auto c = said_.cbegin(); c != said_.cend(); ++c) {
      if (now.contains(c.key())) continue;
      send(strip->item(c.key()), QAccessible::ObjectHide);
      reordered = true;
    }
    for (const Cell& c : std::as_const(now)) {
      const auto before = said_.constFind(c.number);
      if (before == said_.cend()) {
        send(strip->item(c.number), QAccessible::ObjectShow);
        reordered = true;
      } else if (!same(*before, c)) {
        send(strip->item(c.number), QAccessible::NameChanged);
        send(strip->item(c.number), QAccessible::DescriptionChanged);
      }
    }
  }
  if (reordered) send(strip, QAccessible::ObjectReorder);
  said_ = now;
  reset_ = false;

  const int32_t selectedNow = selected() >= 0 ? strip_.firstShown() + selected() : 0;
  const int32_t before = lastSelected_;
  lastSelected_ = selectedNow;
  if (selectedNow == before && !reordered) return;
  if (before != selectedNow && now.contains(before)) {
    QAccessible::State unselected;
    unselected.selected = true;
    QAccessibleStateChangeEvent left(strip->item(before), unselected);
    QAccessible::updateAccessibility(&left);
    // The desktop's bridge says "no longer selected" only for this one.
    send(strip->item(before), QAccessible::SelectionRemove);
  }
  announceSelected();
}

void StripAnnouncer::announceSelected() {
  auto* strip = dynamic_cast<AccessibleStrip*>(QAccessible::queryAccessibleInterface(&strip_));
  if (strip == nullptr || selected() < 0) return;
  QAccessibleInterface* item = strip->item(strip_.firstShown() + selected());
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
