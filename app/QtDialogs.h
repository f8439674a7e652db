// QtDialogs: the Dialogs of the running program, with Qt's file dialogs,
// input box and message boxes and the program's own password dialog.
//
// After every modal dialog it checks whether the program is ending; if so it
// raises ECommandCancelled instead of answering.
#pragma once

// Qt
#include <QString>

// Local
#include <functional>

#include "app/Dialogs.h"

class QWidget;

namespace kadrix {

class TFHaslo;

class QtDialogs : public Dialogs {
 public:
  QtDialogs(QWidget* owner, TFHaslo* passwordDialog, std::function<bool()> ending);

  QStringList openFiles(const FileDialogSpec& spec, bool multiSelect) override;
  QString saveFile(const FileDialogSpec& spec) override;
  QString inputBox(const QString& caption, const QString& prompt, const QString& defaultText) override;
  void message(const QString& text) override;
  bool confirm(const QString& text) override;
  int password() override;
  void errorReport(const QString& message) override;

  // "Description|*.a;*.b|..." as Qt's name filters, "Description (*.a *.b)".
  static QStringList nameFilters(const QString& filter);

 private:
  void checkEnding() const;

  QWidget* owner_;
  TFHaslo* passwordDialog_;
  std::function<bool()> ending_;
};

}  // namespace kadrix
