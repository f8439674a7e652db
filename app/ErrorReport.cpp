// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ErrorReport.h"

// Qt
#include <QMessageBox>

// Local
#include <exception>

#include "app/Dialogs.h"
#include "app/ECommandCancelled.h"
#include "platform/Messages.h"

namespace kadrix {

// The check compares UTF-16 code units with the full stop: "Brak pliku" becomes "Brak pliku.",
// while a text ending in "!", ")" or "." itself stays as it is. An empty message stays empty.
QString ErrorReport::text(const QString& message) {
  if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
  return message;
}

void ErrorReport::show(QWidget* parent, const QString& message) {
  QMessageBox box(QMessageBox::Critical, QString::fromLatin1(kTitle), text(message), QMessageBox::Ok, parent);
  box.exec();
}

// Only the outermost catch sees a throw of something other than std::exception; it still gets a
// report, in the generic words, so nothing leaves run.
void ErrorReport::run(Dialogs& dialogs, const std::function<void()>& command) {
  try {
    command();
  } catch (const ECommandCancelled&) {
    // The program is ending; the command has already stopped.
  } catch (const std::exception& e) {
    dialogs.errorReport(QString::fromStdString(Messages::describe(e)));
  } catch (...) {
    dialogs.errorReport(QString::fromUtf8(Messages::kUnknownError));
  }
}

}  // namespace kadrix
