// ScriptedDialogs: answers the program's questions from a script and keeps
// what it was told, so tests can drive the windows without a person.
#pragma once

// Qt
#include <QQueue>
#include <QString>
#include <QStringList>

// Local
#include <functional>

#include "app/Dialogs.h"

namespace kadrix {

class ScriptedDialogs : public Dialogs {
 public:
  QStringList openFiles(const FileDialogSpec& spec, bool multiSelect) override;
  QString saveFile(const FileDialogSpec& spec) override;
  QString inputBox(const QString& caption, const QString& prompt, const QString& defaultText) override;
  void message(const QString& text) override;
  bool confirm(const QString& text) override;
  int password() override;
  void errorReport(const QString& message) override;

  // Answers, taken in order; an empty queue answers "cancel".
  QQueue<QStringList> openAnswers;
  QQueue<QString> saveAnswers;
  QQueue<QString> inputAnswers;
  QQueue<bool> confirmAnswers;
  // Plays the password dialog: gets to act on it and returns its result.
  std::function<int()> passwordScript;

  // What the program showed.
  QStringList messages;
  QStringList confirmations;
  QStringList errors;
  QList<FileDialogSpec> fileDialogs;
};

}  // namespace kadrix
