// SPDX-License-Identifier: GPL-3.0-or-later
// KadrixApplication: the application object, titled "Kadrix", with the
// program's version, and Qt's own texts in Polish (QtTranslations.h).
//
// Commands run through ErrorReport::run already; as a last line of defence
// any exception that would still leave an event handler is reported here
// the same way and the message loop goes on.
#pragma once

// Qt
#include <QApplication>

namespace kadrix {

class KadrixApplication : public QApplication {
 public:
  KadrixApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace kadrix
