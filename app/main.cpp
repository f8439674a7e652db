// SPDX-License-Identifier: GPL-3.0-or-later
// Start of the program: the application titled "Kadrix", its four windows,
// and the message loop until the main window closes.
//
// Command line (app/CommandLine.h): --help and --version print and end,
// before anything needs a display; a package file named on it ("kadrix
// PLIK.pak", as the desktop's file manager starts the program) is opened
// once the main window is up, as the open command opens the file chosen in
// its dialog.

// Qt
#include <QApplication>
#include <QTimer>

// Standard
#include <cstdio>
#include <string>

// Local
#include "app/CommandLine.h"
#include "app/KadrixApplication.h"
#include "app/KadrixWindows.h"
#include "app/PackageCommands.h"
#include "app/TFmain.h"
#include "display/widgets/Look.h"
#include "platform/LocalPath.h"
#include "platform/Messages.h"

namespace {

// Prints what request asks for; the status to end with, or -1 to go on.
int answered(const kadrix::CommandLine::Request& request) {
  using kadrix::CommandLine::Action;
  switch (request.action) {
    case Action::Run:
      return -1;
    case Action::Help:
      std::fputs(kadrix::CommandLine::helpText().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case Action::Version:
      std::fputs(kadrix::CommandLine::versionText().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case Action::Refused:
      std::fprintf(stderr, "kadrix: %s\n%s\n", request.message.c_str(), kadrix::Messages::kKadrixHelpHint);
      return 1;
  }
  return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (const int status = answered(kadrix::CommandLine::early(argc, argv)); status >= 0) return status;

  kadrix::KadrixApplication app(argc, argv);
  // The words Qt left, taken from argv as bytes: a file name that is not
  // valid UTF-8 still names its file (Qt's own list would have lost them).
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << kadrix::qpath(argv[i]);
  const kadrix::CommandLine::Request request = kadrix::CommandLine::read(arguments);
  if (const int status = answered(request); status >= 0) return status;

  kadrix::look::installFontSubstitutes();
  kadrix::KadrixWindows windows;
  kadrix::TFmain& fmain = *windows.Fmain;
  fmain.setOnClosed([] { QCoreApplication::quit(); });
  fmain.show();
  if (!request.files.isEmpty()) {
    const QString file = request.files.constFirst();
    QTimer::singleShot(0, &fmain, [&fmain, file] {
      fmain.runCommand([&fmain, file] { fmain.packageCommands->openNamedPackage(file); });
    });
  }
  return QApplication::exec();
}
