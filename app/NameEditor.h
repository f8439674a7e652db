// SPDX-License-Identifier: GPL-3.0-or-later
// NameEditor: the field F2 opens over a picture's name cell to rename it in
// place.
//
// It takes what a picture's name may hold: at most 11 characters, each one
// the Windows-1250 code page has (a character it lacks is not taken; text
// pasted is cut to what fits). Return ends it with the text, Escape without;
// leaving it (a click elsewhere) ends it with the text, as the common file
// managers do. It keeps every key while it is open (the menus' keys too: an
// edit field's Ctrl+Shift+Left selects words here), and it tells its owner
// once, then deletes itself.
#pragma once

// Qt
#include <QLineEdit>

// Standard
#include <functional>

namespace kadrix {

class NameEditor : public QLineEdit {
 public:
  // done(accepted, text) is called once.
  using Done = std::function<void(bool accepted, const QString& text)>;
  NameEditor(const QString& name, Done done, QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void finish(bool accepted);

  Done done_;
  bool finished_ = false;
};

}  // namespace kadrix
