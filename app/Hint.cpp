// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Hint.h"

// Qt
#include <QAction>
#include <QFontMetrics>
#include <QVariant>
#include <QWidget>

namespace kadrix {

namespace {
constexpr const char* kProperty = "kadrixHint";
}

// The property keeps the whole stored form, for of() and the hint line, while the tooltip,
// accessible description or status tip get only the long part.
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
  // The climb stops at the widget's window, so a dialog never shows the hint of the window that
  // owns it.
  for (const QWidget* w = widget; w != nullptr; w = w->isWindow() ? nullptr : w->parentWidget()) {
    const QString hint = of(w);
    if (!hint.isEmpty()) return hint;
  }
  return QString();
}

QString Hint::longHint(const QString& hint) {
  // Only the first "|" splits: "|Otwiera pakiet" gives "Otwiera pakiet", and "a|b|c" gives "b|c".
  const qsizetype bar = hint.indexOf(QLatin1Char('|'));
  return bar < 0 ? hint : hint.mid(bar + 1);
}

QString Hint::fitted(const QString& text, const QFontMetrics& metrics, int width) {
  if (metrics.horizontalAdvance(text) <= width) return text;
  const qsizetype open = text.lastIndexOf(QChar(0x201E));
  const qsizetype close = text.lastIndexOf(QChar(0x201D));
  // Without a pair of quotes, the opening one before the closing one, the whole text is simply cut
  // at its end.
  if (open < 0 || close <= open) return metrics.elidedText(text, Qt::ElideRight, width);
  const QString name = text.mid(open + 1, close - open - 1);
  // The room the name may take is the width less everything else: with a width of 300, a text of
  // 360 and a name of 120 pixels, the name gets 60.
  const int room = width - (metrics.horizontalAdvance(text) - metrics.horizontalAdvance(name));
  // Too little room to tell anything of the name: the mark alone says one
  // is there.
  const QString shown = room < metrics.horizontalAdvance(QStringLiteral("ww\u2026ww"))
                            ? QString(QChar(0x2026))
                            : metrics.elidedText(name, Qt::ElideMiddle, room);
  // The surrounding words may still be too wide on their own, so the rebuilt text is cut at its
  // end once more.
  return metrics.elidedText(text.left(open + 1) + shown + text.mid(close), Qt::ElideRight, width);
}

}  // namespace kadrix
