// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ProgramEnd.h"

// Qt
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

// Local
#include "app/CommandRunner.h"

namespace kadrix {

ProgramEnd::ProgramEnd(QWidget& window, CommandRunner& runner, Hooks hooks)
    : window_(window), runner_(runner), hooks_(std::move(hooks)) {}

bool ProgramEnd::mayEndNow() {
  if (confirmed_ || !hooks_.unsaved()) return true;
  if (runner_.modalWindowOpen()) {
    // The modal windows close first and the command waiting in one stops;
    // the question comes once it has.
    requested_ = true;
    closeModalWindows();
    askLater();
    return false;
  }
  bool goOn = false;
  runner_.run([&] { goOn = hooks_.maySetAside(); });
  return goOn;
}

void ProgramEnd::endIfAllowed() {
  if (mayEndNow()) endNow();
}

void ProgramEnd::closing() {
  confirmed_ = true;
  requested_ = true;
  closeModalWindows();
}

void ProgramEnd::endNow() {
  requested_ = true;
  confirmed_ = true;
  closeModalWindows();
  window_.close();
}

void ProgramEnd::closeModalWindows() {
  // Each modal window is closed once; what waited in it sees requested().
  for (int guard = 0; guard < 16; ++guard) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == &window_) break;
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
    if (QApplication::activeModalWidget() == modal) break;
  }
}

void ProgramEnd::askLater() {
  QTimer::singleShot(10, &window_, [this] {
    // Wait until the command that waited has unwound.
    if (runner_.depth() > 0 || runner_.modalWindowOpen()) return askLater();
    requested_ = false;
    runner_.run([this] { endIfAllowed(); });
  });
}

}  // namespace kadrix
