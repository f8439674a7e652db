// SPDX-License-Identifier: GPL-3.0-or-later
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
  QStringList openFiles(const FileDialogSpec& request, bool multiSelect) override;
  QString saveFile(const FileDialogSpec& request) override;
  QString chooseFolder(const FileDialogSpec& request) override;
  QString inputBox(const QString& caption, const QString& prompt, const QString& defaultText) override;
  void message(const QString& text) override;
  bool confirm(const QString& text) override;
  SaveChangesAnswer saveChanges(const QString& text) override;
  bool offerRecovery(const QString& text) override;
  // Keeps the prompt in passwordPrompts (empty: the usual one).
  int password(const QString& prompt) override;
  // Played by passwordScript too; repeats counts these showings.
  int repeatPassword() override;
  ProtectionAnswer keepProtection(const QString& text) override;
  void errorReport(const QString& message) override;
  std::unique_ptr<Progress> beginProgress(const QString& text, int64_t maximum, bool cancellable) override;

  // Answers, taken in order; an empty queue answers "cancel".
  QQueue<QStringList> openAnswers;
  QQueue<QString> saveAnswers;
  QQueue<QString> folderAnswers;
  QQueue<QString> inputAnswers;
  QQueue<bool> confirmAnswers;
  QQueue<SaveChangesAnswer> saveChangesAnswers;
  QQueue<bool> recoveryAnswers;                // true: "Odzyskaj"
  QQueue<ProtectionAnswer> protectionAnswers;  // empty: "Anuluj"
  // Plays the password dialog: gets to act on it and returns its result.
  std::function<int()> passwordScript;
  int repeats = 0;

  // A progress the program began, and every value it was given.
  struct ProgressRecord {
    QString text;
    int64_t maximum = 0;
    bool cancellable = false;
    QList<int64_t> values;
    bool ended = false;
  };
  // Plays the user at a progress dialog: asked whenever the program asks
  // whether its work was cancelled; true cancels (a cancellable progress).
  std::function<bool(const ProgressRecord&)> cancelProgress;

  // What the program showed.
  QList<ProgressRecord> progresses;
  QStringList messages;
  QStringList confirmations;
  QStringList saveChangesQuestions;
  QStringList recoveryOffers;
  QStringList protectionQuestions;
  QStringList passwordPrompts;
  // Whether each open dialog allowed several files, in order.
  QList<bool> multiSelects;
  QStringList errors;
  QList<FileDialogSpec> fileDialogs;
};

}  // namespace kadrix
