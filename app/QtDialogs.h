// SPDX-License-Identifier: GPL-3.0-or-later
// QtDialogs: the Dialogs of the running program, with Qt's file dialogs,
// input box and message boxes and the program's own password dialog.
//
// After every modal dialog it checks whether the program is ending; if so it
// raises ECommandCancelled instead of answering.
//
// Progress is a QProgressDialog, application-modal, made only once the work
// has run for kShowAfterMs without being done; from then on every new value
// lets the event loop run, so Cancel and painting are served. Time spent in
// another dialog (a password asked in the middle of opening) does not count.
#pragma once

// Qt
#include <QString>

// Local
#include <functional>

#include "app/Dialogs.h"

class QFileDialog;
class QWidget;

namespace kadrix {

class TFHaslo;

class QtDialogs : public Dialogs {
 public:
  QtDialogs(QWidget* owner, TFHaslo* passwordDialog, std::function<bool()> ending);

  QStringList openFiles(const FileDialogSpec& request, bool multiSelect) override;
  QString saveFile(const FileDialogSpec& request) override;
  QString chooseFolder(const FileDialogSpec& request) override;
  QString inputBox(const QString& caption, const QString& prompt, const QString& defaultText) override;
  void message(const QString& text) override;
  bool confirm(const QString& text) override;
  SaveChangesAnswer saveChanges(const QString& text) override;
  bool offerRecovery(const QString& text) override;
  int password(const QString& prompt) override;
  ProtectionAnswer keepProtection(const QString& text) override;
  int repeatPassword() override;
  void errorReport(const QString& message) override;
  std::unique_ptr<Progress> beginProgress(const QString& text, int64_t maximum, bool cancellable) override;

  static constexpr int kShowAfterMs = 500;

  // "Description|*.a;*.b|..." as Qt's name filters, "Label (*.a *.b)",
  // shown with their details hidden: the label is the description when it
  // ends in its own list of patterns ("Plik pakietu (*.PAK)"), else the
  // description followed by the patterns. "*.*" filters as "*".
  static QStringList nameFilters(const QString& filter);
  // Sets up a file dialog as every dialog of the program: Qt's own dialog
  // (not the desktop's), names matched in either letter case, the filters
  // above, and the request's folder, file name, default extension and, for
  // picture dialogs, the preview beside the file list.
  static void prepareFileDialog(QFileDialog& dialog, const FileDialogSpec& request);
  // The least width of a window whose title bar shows caption whole.
  static int widthForCaption(const QWidget& window, const QString& caption);
  static constexpr int kTitleButtonsWidth = 140;

 private:
  class QtProgress;

  void checkEnding() const;
  // After a modal dialog: the progress clock starts again, then checkEnding.
  void afterModal() const;

  QWidget* owner_;
  TFHaslo* passwordDialog_;
  std::function<bool()> ending_;
  QtProgress* progress_ = nullptr;  // the progress now running, if any
};

}  // namespace kadrix
