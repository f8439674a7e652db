// SPDX-License-Identifier: GPL-3.0-or-later
// AccessibleWidgets: how the program's own controls appear to screen
// readers (the accessibility tree Qt builds for assistive technology).
//
// Qt describes its standard controls itself; this adds the program's painted
// ones. The preview's picture is a graphic named after the picture. The
// thumbnail strip is a list: its items, read from the AccessibleCells its
// owner gives it, are the cells that show a picture (name: the number and the picture's name;
// description: its type and size; states: selectable, selected, and focused
// when the strip has the focus), followed by the strip's buttons. Call
// installAccessibleWidgets() once the application exists; it installs its
// factory once per process.
#pragma once

// Qt
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

// Local
#include <functional>

class QWidget;

namespace kadrix {

void installAccessibleWidgets();

// What a strip shows, read when a screen reader asks, and the events that
// tell it about changes. Made by the strip's owner as a child of the strip;
// the owner calls changed() after every change of the page or the
// selection.
class AccessibleCells : public QObject {
  Q_OBJECT

 public:
  struct Cell {
    int32_t number = 0;  // the picture's number in the package
    QString name;
    QString type;          // its kind, e.g. ".jpg"
    QSize size;            // its size in pixels, as seen
    bool damaged = false;  // it cannot be read or decoded
  };
  struct Source {
    std::function<int()> count;           // cells that show a picture, 0..5
    std::function<Cell(int cell)> cell;   // what cell 0..count-1 shows
    std::function<int()> selected;        // the selected cell, or -1
    std::function<QRect(int cell)> rect;  // where the cell is, in the strip
  };

  AccessibleCells(QWidget* strip, Source source);

  int count() const;
  Cell cell(int index) const;
  int selected() const;
  QRect rect(int index) const;
  // The item's spoken texts: "Obraz 3: morze" and "typ .jpg, 1024 na 576
  // pikseli", after "uszkodzony, " for a damaged picture.
  static QString itemName(const Cell& cell);
  static QString itemDescription(const Cell& cell);

  // Tells screen readers what changed since the last call: the items'
  // names when the page turned, the selection (and with it the focus, when
  // the strip has it) when it moved.
  void changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void announceSelected();

  QWidget* strip_;
  Source source_;
  QList<Cell> shown_;
  int lastSelected_ = -1;
};

}  // namespace kadrix
