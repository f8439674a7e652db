// SPDX-License-Identifier: GPL-3.0-or-later
// TFHaslo: the password dialog, "Wprowadzenie hasła".
//
// Each showing masks the field with "x", fills it with DefaultPasswordText and
// copies it to the mirror label (the main window's hidden lblHaslo); every
// later change of the field is copied there too. ">>" switches the mask off
// and on. OK closes with result 1, Cancel and any other way of closing with
// result 2; neither undoes what was typed, so the field and the mirror keep
// the text between showings. Each showing puts the focus into the field, so
// the password can be typed at once; Enter presses OK and Escape presses
// Cancel, from whichever control has the focus. The tab order is OK, Cancel,
// the field, ">>".
//
// The text is a secret: it is shown only masked unless the user unmasks it,
// and never logged.
#pragma once

// Qt
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace kadrix {

class BevelPanel;

class TFHaslo : public QDialog {
 public:
  static constexpr int kResultOK = 1;
  static constexpr int kResultCancel = 2;
  static constexpr const char* kSettingsKey = "DefaultPasswordText";
  static constexpr const char* kPromptText = "Wprowadź poprawne hasło";
  static constexpr const char* kRepeatPromptText = "Powtórz to samo hasło";

  // mirror: the main window's lblHaslo; owner: the main window.
  TFHaslo(QLabel* mirror, QMenu* popupMenu, QWidget* owner);

  // The user's configured default text (empty unless configured).
  static QString loadDefaultPasswordText();

  // Shows the dialog modally; kResultOK or kResultCancel.
  int showModal();
  // The same, with prompt in place of the usual one for this showing.
  int showModal(const QString& prompt);

  void FormShow();
  void Edit1Change();
  void btnUkryjClick();
  // The text typed in the field: the one owner of the password. The mirror
  // only copies it.
  QString password() const;
  // Empties the field and the mirror (the default text comes back at the
  // next showing).
  void forget();
  // The character the field shows for each typed one: 'x', or none.
  QChar passwordChar() const;

  QString DefaultPasswordText;

  BevelPanel* Panel1;
  QPushButton* btnOK;
  QPushButton* btnAnuluj;
  BevelPanel* Panel2;
  QLabel* StaticText2;
  QLabel* StaticText1;
  QLineEdit* Edit1;
  QPushButton* btnUkryj;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void setMasked(bool masked);

  QLabel* mirror_;
  QWidget* owner_;
};

}  // namespace kadrix
