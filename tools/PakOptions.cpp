// SPDX-License-Identifier: GPL-3.0-or-later
#include "PakOptions.h"

// Standard
#include <getopt.h>

// Local
#include "PakExit.h"
#include "platform/Messages.h"

namespace kadrix {

PakOptions PakOptions::parse(const std::vector<std::string>& args) {
  PakOptions o;
  o.command = args[0];
  // getopt_long reads an argv whose first word is the program's: the command
  // stands there. It may reorder the words (options and names mixed), so it
  // is given copies; "--" ends the options.
  std::vector<std::string> words(args);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  enum : int { kCompress = 0x100, kStrong, kTsv, kPasswordFile, kPassword, kHelp = 'h' };
  static const option kLong[] = {
      {"compress", no_argument, nullptr, kCompress},
      {"strong", no_argument, nullptr, kStrong},
      {"tsv", no_argument, nullptr, kTsv},
      {"password-file", required_argument, nullptr, kPasswordFile},
      // Only to refuse a password typed into the command line, in any form.
      {"password", optional_argument, nullptr, kPassword},
      {"help", no_argument, nullptr, kHelp},
      {nullptr, 0, nullptr, 0},
  };
  // The messages are the table's, not getopt's; optind 0 starts afresh.
  opterr = 0;
  optind = 0;
  const int argc = static_cast<int>(args.size());
  const auto offending = [&] {
    // The word getopt stopped at, without an "=value" (a password, maybe).
    const std::string word = argv[static_cast<size_t>(optind - 1)];
    if (optopt != 0 && optopt < 0x100 && word.rfind("--", 0) != 0) return std::string("-") + char(optopt);
    return word.substr(0, word.find('='));
  };
  const auto refuse = [&] {
    PakExit::usage(Messages::format(Messages::kPakUnknownOption, {offending(), o.command}));
  };
  for (int c; (c = getopt_long(argc, argv.data(), ":h", kLong, nullptr)) != -1;) {
    switch (c) {
      case kHelp:
        o.help = true;
        return o;
      case kCompress:
      case kStrong:
        if (o.command != "create") refuse();
        (c == kCompress ? o.compress : o.strong) = true;
        break;
      case kTsv:
        if (o.command != "list") refuse();
        o.tsv = true;
        break;
      case kPasswordFile:
        o.hasPasswordFile = true;
        o.passwordFile = optarg;
        break;
      case kPassword:
        PakExit::usage(Messages::kPakNoPasswordOnCommandLine);
      case ':':
        PakExit::usage(Messages::kPakPasswordFileNeedsName);  // the only option that takes a value
      default:
        refuse();
    }
  }
  for (int i = optind; i < argc; ++i) o.positional.emplace_back(argv[static_cast<size_t>(i)]);
  return o;
}

}  // namespace kadrix
