// SPDX-License-Identifier: GPL-3.0-or-later
#include "KadrixPak.h"

// Standard
#include <new>
#include <ostream>

// Local
#include "CreateCommand.h"
#include "ExtractCommand.h"
#include "ListCommand.h"
#include "PakExit.h"
#include "PakOptions.h"
#include "SalvageCommand.h"
#include "TerminalPassword.h"
#include "ThumbnailCommand.h"
#include "VerifyCommand.h"
#include "container/ECorruptFile.h"
#include "container/EWeakKey.h"
#include "container/QuavStreamCol.h"
#include "platform/Exceptions.h"
#include "platform/Messages.h"
#include "store/PackageErrors.h"

#ifndef KADRIX_VERSION
// The version printed by --version and in the help text when the build does not define one.
#define KADRIX_VERSION "1.0.0"
#endif

namespace kadrix {

// Flushing after the command brings delayed write failures on standard output to light. A failure
// turns a success into kInputOutput but keeps an exit status that is already an error. For
// example, kDamaged stays kDamaged, with the stdout message added.
int KadrixPak::run(const std::vector<std::string>& args) {
  const int code = runCommand(args);
  // Output that never arrived (a full disk, a closed pipe) is no success.
  std::ostream& out = output_.out();
  out.flush();
  if (!out) {
    output_.err() << "kadrix-pak: " << Messages::kPakStdoutFailed << "\n";
    return code == PakExit::kOk ? PakExit::kInputOutput : code;
  }
  return code;
}

// Catch clauses are tried in order, so the final std::exception clause takes only what no clause
// above it matched.
int KadrixPak::runCommand(const std::vector<std::string>& args) {
  std::ostream& err = output_.err();
  try {
    return dispatch(args);
  } catch (const PakExit& f) {
    // A damaged package or wrong password always prints the fixed line first; the command's own
    // detail follows only when it has one.
    if (f.code() == PakExit::kDamaged) {
      err << Messages::kBadPasswordOrDamaged << "\n";
      if (!f.message().empty()) err << "kadrix-pak: " << f.message() << "\n";
    } else {
      err << "kadrix-pak: " << f.message() << "\n";
      // Only usage errors add the hint that points to the help.
      if (f.code() == PakExit::kUsage) err << Messages::kPakHelpHint << "\n";
    }
    return f.code();
  } catch (const ECorruptFile& e) {
    err << Messages::kBadPasswordOrDamaged << "\nkadrix-pak: " << e.what() << "\n";
    return PakExit::kDamaged;
  } catch (const TerminalPassword::NoTerminal& e) {
    err << "kadrix-pak: " << e.what() << "\n";
    return PakExit::kUsage;
  } catch (const EWeakKey&) {
    err << "kadrix-pak: " << Messages::kRefusedKey << "\n";
    return PakExit::kUsage;
  } catch (const EKeyWithoutBytes&) {
    err << "kadrix-pak: " << Messages::kKeyWithoutBytes << "\n";
    return PakExit::kUsage;
  } catch (const ETooLarge& e) {
    // More than the format's size fields can state: refused before a byte
    // of the package is written, like a refused password.
    err << "kadrix-pak: " << e.what() << "\n";
    return PakExit::kUsage;
  } catch (const EPackageTooLarge& e) {
    err << "kadrix-pak: " << e.what() << "\n";
    return PakExit::kUsage;
  } catch (const std::bad_alloc& e) {
    err << "kadrix-pak: " << Messages::describe(e) << "\n";
    return PakExit::kInputOutput;
  } catch (const EStreamError& e) {
    // Every stream kind's message names its file and the system's reason.
    err << "kadrix-pak: " << e.what() << "\n";
    return PakExit::kInputOutput;
  } catch (const std::exception& e) {
    err << "kadrix-pak: " << Messages::format(Messages::kPakInputOutput, {e.what()}) << "\n";
    return PakExit::kInputOutput;
  }
}

int KadrixPak::dispatch(const std::vector<std::string>& args) {
  if (args.empty()) PakExit::usage(Messages::kPakNoCommand);
  // --help, -h and --version are taken only as the first argument, before PakOptions::parse, so
  // they need no command. A help flag later in the arguments is reported through o.help.
  if (args[0] == "--help" || args[0] == "-h") {
    printHelp();
    return PakExit::kOk;
  }
  if (args[0] == "--version") {
    output_.out() << "kadrix-pak " << KADRIX_VERSION << "\n";
    return PakExit::kOk;
  }
  const PakOptions o = PakOptions::parse(args);
  if (o.help) {
    printHelp();
    return PakExit::kOk;
  }
  // Each command gets the parsed options and the same output_, so its lines and errors go to the
  // streams that run() flushes and checks.
  if (o.command == "create") return CreateCommand(o, output_).run();
  if (o.command == "list") return ListCommand(o, output_).run();
  if (o.command == "extract") return ExtractCommand(o, output_).run();
  if (o.command == "verify") return VerifyCommand(o, output_).run();
  if (o.command == "salvage") return SalvageCommand(o, output_).run();
  if (o.command == "thumbnail") return ThumbnailCommand(o, output_).run();
  PakExit::usage(Messages::format(Messages::kPakUnknownCommand, {o.command}));
}

// The help text comes from the message table with the version substituted.
void KadrixPak::printHelp() { output_.out() << Messages::format(Messages::kPakHelp, {KADRIX_VERSION}); }

}  // namespace kadrix
