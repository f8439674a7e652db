// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScriptedDialogs.h"

// Local
#include "app/ErrorReport.h"

namespace kadrix {

namespace {

// Writes into the dialogs' record of its progress, found by its place.
class ScriptedProgress : public Progress {
 public:
  // Holds an index rather than a reference, because appending a later progress to the QList can
  // reallocate it and move every record.
  ScriptedProgress(ScriptedDialogs& dialogs, qsizetype index) : dialogs_(dialogs), index_(index) {}
  // The record outlives this object, so tests can still check that the program ended the progress.
  ~ScriptedProgress() override { record().ended = true; }

  void setMaximum(int64_t maximum) override { record().maximum = maximum; }
  void setValue(int64_t value) override { record().values.append(value); }
  bool wasCancelled() override {
    // A progress that cannot be cancelled never asks the script.
    if (!record().cancellable || !dialogs_.cancelProgress) return false;
    // Once cancelled it stays cancelled: the short-circuit stops the script from being asked
    // again.
    cancelled_ = cancelled_ || dialogs_.cancelProgress(record());
    return cancelled_;
  }

 private:
  ScriptedDialogs::ProgressRecord& record() { return dialogs_.progresses[index_]; }

  ScriptedDialogs& dialogs_;
  qsizetype index_;
  bool cancelled_ = false;
};

}  // namespace

// The request and the multiSelect flag are kept in parallel lists, so entry i of each belongs to
// the same dialog.
QStringList ScriptedDialogs::openFiles(const FileDialogSpec& request, bool multiSelect) {
  fileDialogs.append(request);
  multiSelects.append(multiSelect);
  // An empty queue gives an empty list, which the program reads as a cancelled dialog.
  return openAnswers.isEmpty() ? QStringList() : openAnswers.dequeue();
}

QString ScriptedDialogs::saveFile(const FileDialogSpec& request) {
  fileDialogs.append(request);
  return saveAnswers.isEmpty() ? QString() : saveAnswers.dequeue();
}

QString ScriptedDialogs::chooseFolder(const FileDialogSpec& request) {
  fileDialogs.append(request);
  return folderAnswers.isEmpty() ? QString() : folderAnswers.dequeue();
}

QString ScriptedDialogs::inputBox(const QString&, const QString&, const QString&) {
  return inputAnswers.isEmpty() ? QString() : inputAnswers.dequeue();
}

void ScriptedDialogs::message(const QString& text) { messages.append(text); }

bool ScriptedDialogs::confirm(const QString& text) {
  confirmations.append(text);
  return confirmAnswers.isEmpty() ? false : confirmAnswers.dequeue();
}

SaveChangesAnswer ScriptedDialogs::saveChanges(const QString& text) {
  saveChangesQuestions.append(text);
  // With no answer queued, the question is cancelled.
  return saveChangesAnswers.isEmpty() ? SaveChangesAnswer::Cancel : saveChangesAnswers.dequeue();
}

bool ScriptedDialogs::offerRecovery(const QString& text) {
  recoveryOffers.append(text);
  return recoveryAnswers.isEmpty() ? false : recoveryAnswers.dequeue();
}

int ScriptedDialogs::password(const QString& prompt) {
  passwordPrompts << prompt;
  // Without a passwordScript the dialog returns 2.
  return passwordScript ? passwordScript() : 2;
}

ProtectionAnswer ScriptedDialogs::keepProtection(const QString& text) {
  protectionQuestions << text;
  return protectionAnswers.isEmpty() ? ProtectionAnswer::Cancel : protectionAnswers.dequeue();
}

int ScriptedDialogs::repeatPassword() {
  ++repeats;
  // Goes through password() with an empty prompt, so a repeat is recorded in passwordPrompts and
  // played by the same script.
  return password(QString());
}

std::unique_ptr<Progress> ScriptedDialogs::beginProgress(const QString& text, int64_t maximum,
                                                         bool cancellable) {
  // The record is appended first so that size() - 1 is its index.
  progresses.append({text, maximum, cancellable, {}, false});
  return std::make_unique<ScriptedProgress>(*this, progresses.size() - 1);
}

// Keeps the message as ErrorReport::text formats it, not the raw message.
void ScriptedDialogs::errorReport(const QString& message) { errors.append(ErrorReport::text(message)); }

}  // namespace kadrix
