// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

// Local
#include "platform/Messages.h"

#ifndef KADRIX_VERSION
// Used only when the build defines no version of its own; versionText() prints it after the
// program's name, followed by a newline.
#define KADRIX_VERSION "1.0.0"
#endif

namespace kadrix::CommandLine {

namespace {

// Exact, case-sensitive matches only: "-H" or "--help=1" is not help, and read() refuses it as an
// unknown option.
bool isHelp(const QString& a) { return a == u"--help" || a == u"-h" || a == u"-?"; }
bool isVersion(const QString& a) { return a == u"--version" || a == u"-v"; }

}  // namespace

Request early(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const QString a = QString::fromLocal8Bit(argv[i]);
    if (a == u"--") break;
    if (isHelp(a)) return {Action::Help, {}, {}};
    if (isVersion(a)) return {Action::Version, {}, {}};
  }
  return {};
}

Request read(const QStringList& arguments) {
  Request request;
  bool optionsEnd = false;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    // A lone "-" is taken as a file name, and after "--" so is everything, even "-h".
    if (optionsEnd || !a.startsWith(u'-') || a == u"-") {
      request.files.append(a);
    } else if (a == u"--") {
      optionsEnd = true;
    } else if (isHelp(a)) {
      return {Action::Help, {}, {}};
    } else if (isVersion(a)) {
      return {Action::Version, {}, {}};
    } else {
      // The first unknown option ends the scan, so "-x --help" is refused and the help is never
      // reached.
      return {Action::Refused, {}, Messages::format(Messages::kKadrixUnknownOption, {a.toStdString()})};
    }
  }
  // Checked only after the whole scan: "a.pak b.pak" is refused and neither file is kept.
  if (request.files.size() > 1) return {Action::Refused, {}, Messages::kKadrixOneFile};
  return request;
}

std::string helpText() { return Messages::kKadrixHelp; }

std::string versionText() { return std::string("Kadrix ") + KADRIX_VERSION + "\n"; }

}  // namespace kadrix::CommandLine
