// SPDX-License-Identifier: GPL-3.0-or-later
// CommandLine: what the program's own arguments ask for.
//
// "kadrix [PLIK]" opens the package file named, as the desktop's file
// manager starts the program; -h/--help and -v/--version print (in Polish)
// and end without needing a display, so they are read from argv before the
// application exists. Qt's own options (-platform, -style, ...) are taken by
// the application; what is left is read by read(): one file at most, "--"
// ends the options, any other option is refused with a Polish message.
#pragma once

// Qt
#include <QString>
#include <QStringList>

// Standard
#include <string>

namespace kadrix::CommandLine {

enum class Action {
  Run,      // start the windows, opening files.value(0) when given
  Help,     // print helpText() and end, successfully
  Version,  // print versionText() and end, successfully
  Refused,  // print message, then the help hint, and end with status 1
};

struct Request {
  Action action = Action::Run;
  QStringList files;
  std::string message;
};

// Only whether argv (the program's name first) asks for help or the version;
// anything else is Run. Needs no application object.
Request early(int argc, const char* const* argv);
// The arguments the application left (the program's name first).
Request read(const QStringList& arguments);

std::string helpText();
std::string versionText();

}  // namespace kadrix::CommandLine
