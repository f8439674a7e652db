// SPDX-License-Identifier: GPL-3.0-or-later
// Dialogs: every question the program asks the user, behind one interface.
//
// The commands of the main window never open a dialog themselves; they ask
// through this interface and act on the answer. The program uses QtDialogs;
// tests give scripted answers. Every message box is titled with the
// application title, "Kadrix".
//
// A modal dialog may be left because the program is ending (the user chose
// "Koniec pracy" from inside it). An implementation then raises
// ECommandCancelled instead of answering, so the waiting command stops before
// it touches the package again.
#pragma once

// Qt
#include <QString>
#include <QStringList>

// Local
#include <cstdint>
#include <memory>

#include "app/Progress.h"

namespace kadrix {

// What a file dialog shows. The filter is a list of description and pattern
// pairs separated by "|", for example "Plik pakietu (*.pak)|*.pak".
struct FileDialogSpec {
  QString filter;
  int filterIndex = 1;  // 1-based, into the pairs of filter
  QString initialDir;
  QString fileName;             // the name proposed in the dialog
  QString defaultExt;           // added to a typed name without an extension
  bool picturePreview = false;  // shows the highlighted picture beside the list
  // A save dialog asks before an existing file is chosen; off where the
  // command asks itself.
  bool askBeforeReplacing = true;
};

// The answers to the question about unsaved changes.
enum class SaveChangesAnswer { Save, Discard, Cancel };
// The answers when a protected package is to be saved plainly.
enum class ProtectionAnswer { Keep, Remove, Cancel };

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // A picture or package open dialog. Returns the chosen files (several only
  // when multiSelect), or nothing when cancelled.
  virtual QStringList openFiles(const FileDialogSpec& request, bool multiSelect) = 0;
  // A save dialog. Returns the chosen path, or an empty text when cancelled.
  virtual QString saveFile(const FileDialogSpec& request) = 0;
  // A folder dialog starting in request.initialDir (filter and file name
  // unused); the chosen folder, or an empty text when cancelled.
  virtual QString chooseFolder(const FileDialogSpec& request) = 0;
  // The input box; Cancel returns the empty text.
  virtual QString inputBox(const QString& caption, const QString& prompt, const QString& defaultText) = 0;
  // A plain message box with an OK button.
  virtual void message(const QString& text) = 0;
  // A confirmation box with a question icon; true only for Yes.
  virtual bool confirm(const QString& text) = 0;
  // Asks whether to save unsaved changes: "Zapisz", "Nie zapisuj" and
  // "Anuluj" (also Escape and closing the box).
  virtual SaveChangesAnswer saveChanges(const QString& text) = 0;
  // Offers to recover what survives of a damaged package: "Odzyskaj" (the
  // default) and "Anuluj" (also Escape and closing the box). True only for
  // "Odzyskaj".
  virtual bool offerRecovery(const QString& text) = 0;
  // Shows the password dialog modally with prompt (empty: its usual one); its
  // field and the main window's mirror keep what was typed until the command
  // forgets it. Returns 1 for OK, 2 for Cancel or any other close.
  virtual int password(const QString& prompt) = 0;
  // Shows the password dialog again, asking for the same password once more
  // (the strong save asks twice: a typo would lock its package for good).
  // The field starts afresh; results as password().
  virtual int repeatPassword() = 0;
  // Asks whether the plain save of a protected package drops its password:
  // "Zachowaj hasło" (the default, also Enter), "Zapisz jawnie" and "Anuluj"
  // (also Escape and closing the box).
  virtual ProtectionAnswer keepProtection(const QString& text) = 0;
  // The default error report: an error box showing the message, with the
  // full stop added by ErrorReport::text.
  virtual void errorReport(const QString& message) = 0;
  // Long work begins: a progress dialog with text, shown only once the work
  // has taken about half a second, with a Cancel button when cancellable.
  // It closes when the returned object is destroyed.
  virtual std::unique_ptr<Progress> beginProgress(const QString& text, int64_t maximum, bool cancellable) = 0;
};

}  // namespace kadrix
