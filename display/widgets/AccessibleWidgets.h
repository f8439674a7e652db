// SPDX-License-Identifier: GPL-3.0-or-later
// AccessibleWidgets: how the program's own controls appear to screen
// readers (the accessibility tree Qt builds for assistive technology).
//
// Qt describes its standard controls itself; this adds the program's painted
// ones. The preview's picture is a graphic named after the picture. The
// thumbnail strip is a list: its items are the cells that show a picture,
// read from the package model and the selection the strip shows (name: the
// number and the picture's name; description: its type and size; states:
// selectable, selected, and focused when the strip has the focus), followed
// by the strip's buttons. Call installAccessibleWidgets() once the
// application exists; it installs its factory once per process.
#pragma once

// Qt
#include <QHash>
#include <QObject>
#include <QSize>
#include <QString>

// Standard
#include <cstdint>

namespace kadrix {

class ThumbnailStrip;

void installAccessibleWidgets();

// Tells screen readers what changed on the strip: the items that came and
// went when the page turned or the package changed (a changed package makes
// every item anew), a renamed picture, and the selection (with it the focus,
// while the strip has it) when it moved. The strip makes one for itself. It
// follows the selection and the model on its own; the strip calls changed()
// when it shows another page. The announcement comes once the event that
// made the changes is handled, so a move that passes through a page's first
// picture on its way announces only the picture it stops on.
class StripAnnouncer : public QObject {
  Q_OBJECT

 public:
  // What a cell shows, as its list item says it.
  struct Cell {
    int32_t number = 0;  // the picture's number in the package
    QString name;
    QString type;          // its kind, e.g. ".jpg"
    QSize size;            // its size in pixels, as seen
    bool damaged = false;  // it cannot be read or decoded
  };

  explicit StripAnnouncer(ThumbnailStrip& strip);

  // Cells that show a picture (0..5), what cell 0..shown()-1 shows, and the
  // selected cell (-1 when the selected picture is not on the strip).
  int shown() const;
  Cell cell(int index) const;
  int selected() const;

  // The item's spoken texts: "Obraz 3: morze" and "typ .jpg, 1024 na 576
  // pikseli", after "uszkodzony, " for a damaged picture.
  static QString itemName(const Cell& cell);
  static QString itemDescription(const Cell& cell);

  // Something the items show may have changed: announce it once the event
  // loop comes round.
  void changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void announce();
  void announceSelected();

  ThumbnailStrip& strip_;
  QHash<int32_t, Cell> said_;  // the items as last announced, by number
  int32_t lastSelected_ = 0;   // the picture last announced selected, or 0
  bool reset_ = false;         // the package changed since
  bool pending_ = false;
};

}  // namespace kadrix
