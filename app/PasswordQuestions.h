// SPDX-License-Identifier: GPL-3.0-or-later
// PasswordQuestions: every question about a password, asked through the
// window's Dialogs (the rules: docs/COMMANDS.md, "Passwords"). A save asks
// for the protection it gives the package; an open asks for the key of its
// file, as often as the open tries. What the user typed is taken from the
// password dialog at once, its field emptied, and the text overwritten once
// its key is made; the keys are SecretBytes.
#pragma once

// Qt
#include <QString>

// Standard
#include <optional>

// Local
#include "container/QuavStreamCol.h"
#include "container/SecretBytes.h"
#include "store/PackageDocument.h"

namespace kadrix {

class PackageView;

class PasswordQuestions {
 public:
  explicit PasswordQuestions(PackageView& view) : view_(view) {}

  // How a save protects the package: as it is protected (the save of the
  // unsaved-changes question), plainly (the plain save: a protected
  // package's password kept or dropped, as the user answers), or under a
  // new password asked twice in the compatible or the sealed mode.
  enum class Save { Carried, Plain, Compatible, Sealed };
  // The protection the save gives the package; nothing when the user
  // cancelled or the password was refused (told to the user).
  std::optional<PackageDocument::Protection> askProtection(Save how);

  // The words the caption and the questions use for a mode ("" for plain).
  static QString modeWords(PackageDocument::Protection::Mode mode);

  // --- While a file opens ------------------------------------------------------
  // An open of the file named fileName begins: nothing asked, nothing typed.
  void beginOpen(const QString& fileName);
  // The next question says the password typed was refused.
  void refused() { retrying_ = true; }
  // Whether the key was asked for since the open began.
  bool asked() const { return asked_; }
  // The password dialog names the file; its text becomes mode's key. Cancel
  // raises EOperationCancelled: the open stops quietly.
  SecretBytes askKey(TQuavStreams::KeyMode mode);
  // The password last typed for this open, as UTF-8 bytes (the recovery
  // tries it too); the key for mode made from it.
  SecretBytes typedKey(TQuavStreams::KeyMode mode) const;
  // The open ended: what was typed is wiped.
  void endOpen();

 private:
  PackageView& view_;
  QString openingName_;
  bool retrying_ = false;
  bool asked_ = false;
  SecretBytes typed_;
};

}  // namespace kadrix
