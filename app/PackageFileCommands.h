// SPDX-License-Identifier: GPL-3.0-or-later
// PackageFileCommands: the commands of the "Pakiet" menu: a new package,
// open (from the dialog, the recent list, a drop or the command line), the
// three saves, the question about unsaved changes, and the recovery offered
// after a damaged file (how each behaves: docs/COMMANDS.md). They reach the
// package only through its PackageDocument and the user only through the
// window's Dialogs. A failure they expect ends them with its message; a
// cancelled save raises ECommandCancelled; anything else escapes to the
// caller. A command that fails leaves the package as it was.
#pragma once

// Qt
#include <QString>

// Standard
#include <memory>
#include <optional>

// Local
#include "app/Dialogs.h"
#include "app/PasswordQuestions.h"

namespace kadrix {

class PackageDocument;
class PackageView;
class Progress;
class Salvage;

class PackageFileCommands {
 public:
  PackageFileCommands(PackageView& view, PasswordQuestions& passwords);
  PackageFileCommands(const PackageFileCommands&) = delete;
  PackageFileCommands& operator=(const PackageFileCommands&) = delete;

  void mnuNowyClick();
  void mnuOpenClick();
  // The one save of the three commands: asks what the protection needs,
  // chooses the file and writes it. True once the file holds the package;
  // false when refused, cancelled or there is nothing to save.
  bool save(PasswordQuestions::Save how);
  // Asks, when the package is modified, whether to save it first (saved as
  // it is protected); true when the command asking may go on.
  bool maySetPackageAside();
  // The package now matches the file at path (empty: a new package); the
  // file's folder becomes the one last used for packages, and the file the
  // newest of the recent list.
  void markSaved(const QString& path);

  // Opens the file as the open command opens the one chosen in its dialog.
  void openPackageFile(const QString& path);
  // "Ostatnio otwierane": once the package in memory may be set aside.
  void openRecent(const QString& path);
  // A file named on the command line, taken relative to the current
  // folder; one that is not there or cannot be read raises EFOpenError.
  void openNamedPackage(const QString& path);

  // The dialog settings of open and save; their folders are set afresh.
  FileDialogSpec ODlg;
  FileDialogSpec SDlg;

 private:
  PackageDocument& document() const;
  // The file both save dialogs offer.
  QString defaultPackageFile() const;
  // The save dialog at the offered file, and the question before another
  // existing file is replaced; empty when cancelled.
  QString chooseSaveTarget();
  // Writes the package to path under protection; false when the key was
  // refused (told to the user, nothing written).
  bool savePackage(const QString& path, PackageDocument::Protection protection);
  // What survives in the file at path, under the password typed for this
  // open (asked for when the open did not ask); nullptr without one.
  std::unique_ptr<Salvage> salvage(const QString& path, Progress* progress = nullptr);
  // The offer after a failed open: false when nothing was proved intact.
  bool offerRecovery(const QString& path, const QString& failure, std::unique_ptr<Salvage> salvaged);

  PackageView& view_;
  PasswordQuestions& passwords_;
};

}  // namespace kadrix
