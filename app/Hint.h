// SPDX-License-Identifier: GPL-3.0-or-later
// Hint: the hints of controls and menu items.
//
// A hint is stored as "|" followed by the long hint; the long part is what
// the hint line shows. Hints are kept in a property of the object. A control
// with a hint also shows it as its tooltip and gives it to screen readers as
// its description; a menu item gives it to them as its status tip (which a
// menu item's accessible description is), its tooltip stays its caption.
#pragma once

// Qt
#include <QString>

class QFontMetrics;
class QObject;
class QWidget;

namespace kadrix {

class Hint {
 public:
  // Stores hint (already in the "|long" form) on object: for a widget also
  // its tooltip and accessible description, for an action its status tip.
  static void set(QObject* object, const QString& hint);
  // The stored hint of object itself, or an empty text.
  static QString of(const QObject* object);
  // The hint of widget or, when it has none, of its nearest parent that has
  // one, up to and including its window; empty when none has.
  static QString nearest(const QWidget* widget);
  // The part after the first "|", or the whole text when there is no "|".
  static QString longHint(const QString& hint);
  // text as it fits in width pixels of metrics: a file name in „…” too long
  // for the line is shortened in its middle, so the words around it stay
  // whole; what still does not fit is cut at the end with "…".
  static QString fitted(const QString& text, const QFontMetrics& metrics, int width);
};

}  // namespace kadrix
