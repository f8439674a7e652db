// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/KadrixApplication.h"

// Standard
#ifdef __GLIBC__
#include <malloc.h>
#endif

// Local
#include <exception>

#include "app/ECommandCancelled.h"
#include "app/ErrorReport.h"
#include "app/QtTranslations.h"
#include "platform/Messages.h"

namespace kadrix {

KadrixApplication::KadrixApplication(int& argc, char** argv) : QApplication(argc, argv) {
#ifdef __GLIBC__
  // A picture's bytes, read from its package file, and the decoder's bands
  // are large and short-lived, and are made on the thumbnail threads. Left
  // to itself the allocator raises the size it maps from the system as such
  // blocks are freed, and keeps them in each thread's arena afterwards: a
  // scroll through a large package then leaves hundreds of MiB resident that
  // nothing uses. A fixed threshold gives every block of 1 MiB and more back
  // when it is freed.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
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
