// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/widgets/AccessibleWidgets.h"

// Qt
#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPointer>
#include <QWidget>

// Local
#include <algorithm>

#include "display/widgets/PictureView.h"
#include "display/widgets/ThumbnailStrip.h"
#include "platform/Messages.h"

namespace kadrix {

namespace {

// One cell of the strip: a list item. It holds only its index; what it says
// is read from the strip's AccessibleCells when asked.
class AccessibleCell : public QAccessibleInterface {
 public:
  AccessibleCell(QWidget* strip, int index) : strip_(strip), index_(index) {}

  bool isValid() const override { return strip_ && cells() != nullptr; }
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
    const AccessibleCells* c = cells();
    if (c == nullptr || index_ >= c->count()) return QString();
    if (t == QAccessible::Name) return AccessibleCells::itemName(c->cell(index_));
    if (t == QAccessible::Description) return AccessibleCells::itemDescription(c->cell(index_));
    return QString();
  }

  QRect rect() const override {
    const AccessibleCells* c = cells();
    if (c == nullptr) return QRect();
    const QRect r = c->rect(index_);
    return QRect(strip_->mapToGlobal(r.topLeft()), r.size());
  }

  QAccessible::State state() const override {
    QAccessible::State s;
    const AccessibleCells* c = cells();
    if (c == nullptr || index_ >= c->count()) {
      s.invisible = true;
      return s;
    }
    s.selectable = true;
    s.focusable = true;
    s.selected = c->selected() == index_;
    s.focused = s.selected && strip_->hasFocus();
    return s;
  }

 private:
  const AccessibleCells* cells() const {
    return strip_ ? strip_->findChild<AccessibleCells*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
  }

  QPointer<QWidget> strip_;
  int index_;
};

// The strip: a list of its picture cells, then its buttons. The five cell
// interfaces live as long as it does.
class AccessibleStrip : public QAccessibleWidget {
 public:
  explicit AccessibleStrip(QWidget* strip) : QAccessibleWidget(strip, QAccessible::List) {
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
    const AccessibleCells* c = cells();
    if (c == nullptr || !widget()->hasFocus()) return nullptr;
    const int selected = c->selected();
    return selected >= 0 && selected < shownCells() ? QAccessible::accessibleInterface(ids_[selected])
                                                    : nullptr;
  }

  QAccessibleInterface* cellInterface(int index) const {
    return index >= 0 && index < kCells ? QAccessible::accessibleInterface(ids_[index]) : nullptr;
  }

  static constexpr int kCells = 5;

 private:
  const AccessibleCells* cells() const {
    return widget()->findChild<AccessibleCells*>(QString(), Qt::FindDirectChildrenOnly);
  }
  int shownCells() const {
    const AccessibleCells* c = cells();
    return c == nullptr ? 0 : std::clamp(c->count(), 0, kCells);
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

AccessibleCells::AccessibleCells(QWidget* strip, Source source)
    : QObject(strip), strip_(strip), source_(std::move(source)) {
  setObjectName(QStringLiteral("accessibleCells"));
  strip->installEventFilter(this);
}

int AccessibleCells::count() const { return source_.count ? source_.count() : 0; }

AccessibleCells::Cell AccessibleCells::cell(int index) const {
  return source_.cell ? source_.cell(index) : Cell{};
}

int AccessibleCells::selected() const { return source_.selected ? source_.selected() : -1; }

QRect AccessibleCells::rect(int index) const { return source_.rect ? source_.rect(index) : QRect(); }

QString AccessibleCells::itemName(const Cell& cell) {
  return QStringLiteral("Obraz %1: %2").arg(QString::number(cell.number), cell.name);
}

QString AccessibleCells::itemDescription(const Cell& cell) {
  const QString description =
      QStringLiteral("typ %1, %2 na %3 pikseli")
          .arg(cell.type, QString::number(cell.size.width()), QString::number(cell.size.height()));
  return cell.damaged ? QString::fromUtf8(Messages::kPictureDamaged) + QStringLiteral(", ") + description
                      : description;
}

void AccessibleCells::changed() {
  QList<Cell> now;
  const int n = std::clamp(count(), 0, AccessibleStrip::kCells);
  for (int i = 0; i < n; ++i) now << cell(i);
  const int selectedNow = selected();
  const bool pageChanged =
      now.size() != shown_.size() ||
      !std::equal(now.cbegin(), now.cend(), shown_.cbegin(), [](const Cell& a, const Cell& b) {
        return a.number == b.number && a.name == b.name && a.type == b.type && a.size == b.size &&
               a.damaged == b.damaged;
      });
  const bool selectionChanged = selectedNow != lastSelected_ || pageChanged;
  shown_ = now;
  const int before = lastSelected_;
  lastSelected_ = selectedNow;
  // Nobody listens: no interfaces are made.
  if (!QAccessible::isActive()) return;
  auto* strip = dynamic_cast<AccessibleStrip*>(QAccessible::queryAccessibleInterface(strip_));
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

void AccessibleCells::announceSelected() {
  if (!QAccessible::isActive()) return;
  auto* strip = dynamic_cast<AccessibleStrip*>(QAccessible::queryAccessibleInterface(strip_));
  const int selectedNow = selected();
  if (strip == nullptr || selectedNow < 0 || selectedNow >= std::clamp(count(), 0, AccessibleStrip::kCells))
    return;
  QAccessibleInterface* item = strip->cellInterface(selectedNow);
  QAccessible::State chosen;
  chosen.selected = true;
  QAccessibleStateChangeEvent selectedEvent(item, chosen);
  QAccessible::updateAccessibility(&selectedEvent);
  QAccessibleEvent selection(item, QAccessible::Selection);
  QAccessible::updateAccessibility(&selection);
  if (strip_->hasFocus()) {
    QAccessibleEvent focus(item, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
  }
}

bool AccessibleCells::eventFilter(QObject* watched, QEvent* event) {
  // The strip taking the focus hands it on to its selected picture, after
  // Qt has announced the strip itself.
  if (watched == strip_ && event->type() == QEvent::FocusIn) {
    QMetaObject::invokeMethod(
        this, [this] { announceSelected(); }, Qt::QueuedConnection);
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace kadrix
