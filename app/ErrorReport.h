// SPDX-License-Identifier: GPL-3.0-or-later
// ErrorReport: the one place where an error that leaves a command is shown.
//
// The box is titled "Kadrix", has the error icon and shows the message, with
// a full stop added when the message's last character has a higher code than
// the full stop (so after a letter or digit, but not after "!" or ")").
// run() calls a command and reports whatever escapes it, in the message
// table's words for its kind (Messages::describe), so no exception ever
// reaches Qt's event loop; ECommandCancelled is swallowed silently.
#pragma once

// Qt
#include <QString>

// Local
#include <functional>

class QWidget;

namespace kadrix {

class Dialogs;

class ErrorReport {
 public:
  static constexpr const char* kTitle = "Kadrix";

  // The message as the box shows it.
  static QString text(const QString& message);
  // Shows the box over parent.
  static void show(QWidget* parent, const QString& message);
  // Runs command; an escaping exception goes to dialogs.errorReport.
  static void run(Dialogs& dialogs, const std::function<void()>& command);
};

}  // namespace kadrix
