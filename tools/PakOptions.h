// SPDX-License-Identifier: GPL-3.0-or-later
// PakOptions: kadrix-pak's command line taken apart: the command, its names
// in order, and its options.
//
// In: the words after the program's name, the command first. GNU's forms
// hold: "--password-file=FILE" or "--password-file FILE", options among the
// names, unambiguous abbreviations, "--" before a name that starts with "-".
// An option another command owns is refused, as is any password given on the
// command line, in any form. Raises PakExit::usage with the message table's
// words (never getopt's, and never an "=value" that may be a password). Not
// thread-safe (getopt's state is the process's).
#pragma once

#include <string>
#include <vector>

namespace kadrix {

struct PakOptions {
  std::string command;
  std::vector<std::string> positional;
  bool help = false;  // -h or --help among the words: only the help is printed
  bool compress = false;
  bool tsv = false;
  bool strong = false;
  bool hasPasswordFile = false;
  std::string passwordFile;

  // args must not be empty.
  static PakOptions parse(const std::vector<std::string>& args);
};

}  // namespace kadrix
