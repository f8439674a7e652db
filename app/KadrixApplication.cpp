// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/KadrixApplication.h"

// Local
#include <exception>

#include "app/ECommandCancelled.h"
#include "app/ErrorReport.h"
#include "app/QtTranslations.h"
#include "platform/Messages.h"

namespace kadrix {

KadrixApplication::KadrixApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Kadrix"));
  setOrganizationName(QStringLiteral("Kadrix"));
  setApplicationVersion(QStringLiteral(KADRIX_VERSION));
  // The desktop entry's name (the program's reverse-domain id): the window
  // manager groups the windows by it.
  setDesktopFileName(QStringLiteral("org.kadrix.kadrix"));
  installPolishQtTranslations(*this);
}

bool KadrixApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const ECommandCancelled&) {
    return true;
  } catch (const std::exception& e) {
    ErrorReport::show(activeWindow(), QString::fromStdString(Messages::describe(e)));
    return true;
  }
}

}  // namespace kadrix
