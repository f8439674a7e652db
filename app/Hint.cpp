// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Hint.h"

// Qt
#include <QAction>
#include <QVariant>
#include <QWidget>

namespace kadrix {

namespace {
constexpr const char* kProperty = "kadrixHint";
}

void Hint::set(QObject* object, const QString& hint) {
  object->setProperty(kProperty, hint);
  const QString text = longHint(hint);
  if (auto* widget = qobject_cast<QWidget*>(object)) {
    widget->setToolTip(text);
    widget->setAccessibleDescription(text);
  } else if (auto* action = qobject_cast<QAction*>(object)) {
    action->setStatusTip(text);
  }
}

QString Hint::of(const QObject* object) { return object->property(kProperty).toString(); }

QString Hint::nearest(const QWidget* widget) {
  for (const QWidget* w = widget; w != nullptr; w = w->isWindow() ? nullptr : w->parentWidget()) {
    const QString hint = of(w);
    if (!hint.isEmpty()) return hint;
  }
  return QString();
}

QString Hint::longHint(const QString& hint) {
  const qsizetype bar = hint.indexOf(QLatin1Char('|'));
  return bar < 0 ? hint : hint.mid(bar + 1);
}

}  // namespace kadrix
