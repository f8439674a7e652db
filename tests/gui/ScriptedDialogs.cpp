#include "ScriptedDialogs.h"

// Local
#include "app/ErrorReport.h"

namespace kadrix {

QStringList ScriptedDialogs::openFiles(const FileDialogSpec& spec, bool) {
  fileDialogs.append(spec);
  return openAnswers.isEmpty() ? QStringList() : openAnswers.dequeue();
}

QString ScriptedDialogs::saveFile(const FileDialogSpec& spec) {
  fileDialogs.append(spec);
  return saveAnswers.isEmpty() ? QString() : saveAnswers.dequeue();
}

QString ScriptedDialogs::inputBox(const QString&, const QString&, const QString&) {
  return inputAnswers.isEmpty() ? QString() : inputAnswers.dequeue();
}

void ScriptedDialogs::message(const QString& text) { messages.append(text); }

bool ScriptedDialogs::confirm(const QString& text) {
  confirmations.append(text);
  return confirmAnswers.isEmpty() ? false : confirmAnswers.dequeue();
}

int ScriptedDialogs::password() { return passwordScript ? passwordScript() : 2; }

void ScriptedDialogs::errorReport(const QString& message) { errors.append(ErrorReport::text(message)); }

}  // namespace kadrix
