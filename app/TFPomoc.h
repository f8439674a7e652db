// SPDX-License-Identifier: GPL-3.0-or-later
// TFPomoc: the help window. A tool window of fixed size, centred on the
// screen, holding the help text in an editable memo (what the user types
// there is never read) and a "Zamknij" button that closes it with result OK.
// Shown modally by the main window's help command.
#pragma once

// Qt
#include <QDialog>

class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace kadrix {

class BevelPanel;

class TFPomoc : public QDialog {
 public:
  TFPomoc(QMenu* popupMenu, QWidget* owner);

  // Draws the green check mark of the close button, 18 x 18.
  static QPixmap checkGlyph();

  BevelPanel* pnlDolny;
  QPushButton* bitZamknij;
  BevelPanel* Panel1;
  QPlainTextEdit* Memo1;

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace kadrix
