// SPDX-License-Identifier: GPL-3.0-or-later
// KadrixPak: the command-line companion of Kadrix, on the same package store
// and container code as the program.
//
//   kadrix-pak create OUT.pak [--compress] [--password-file FILE] PICTURE...
//   kadrix-pak create OUT.pak --strong --password-file FILE [--compress] PICTURE...
//   kadrix-pak list PACKAGE [--password-file FILE] [--tsv]
//   kadrix-pak extract PACKAGE DIR [--password-file FILE]
//   kadrix-pak verify PACKAGE [--password-file FILE]
//   kadrix-pak salvage PACKAGE DIR [--password-file FILE]
//
// Exit status, chosen by the kind of error, never by its words:
//   0 success;
//   1 bad usage, no terminal to ask for a password on, a password the cipher
//     refuses (EWeakKey) or cannot key with (EKeyWithoutBytes); create's
//     output an existing file that is not a package, or one of its pictures
//     (nothing is replaced); pictures that would make a package larger than
//     its size fields can state (EPackageTooLarge, ETooLarge: refused before
//     anything is written);
//   2 a damaged package or a wrong password ("Złe hasło lub plik jest
//     uszkodzony!" on standard error): ECorruptFile of any layer, a package
//     cut off (EReadError) or without its entry; and verify's or extract's
//     bad pictures; salvage's package with anything damaged or lost (it
//     still writes every picture it proves whole, KadrixPakSalvage.cpp);
//   3 any other input/output error: a file that cannot be opened, created,
//     read (EFReadError: the disk failed) or written, named with its file and
//     the system's reason; a package that is not a regular file (refused
//     before it is read); no memory, also while a payload is decoded;
//     standard output that could not be written; anything else.
// The words come from the message table (platform/Messages.h).
// A password comes from the first line of --password-file, or is asked on the
// terminal without echo; never from the command line. create --strong seals
// the package (the password taken whole, as UTF-8); plain --password-file
// writes the compatible encryption and refuses a password that mode would
// weaken. list, extract and verify read every mode and name it on their first
// line (list --tsv prints the rows alone). Files are written out of sight and
// given their names once complete (AtomicFile); extract replaces a file of the
// same name already in its folder and leaves the others alone. list, extract
// and verify tell their progress through the records on standard error when
// it is a terminal and a run takes more than half a second.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "container/QuavStreamCol.h"
#include "container/SecretBytes.h"

namespace kadrix {

class PackageStore;

class KadrixPak {
 public:
  enum ExitCode { kOk = 0, kUsage = 1, kDamaged = 2, kInputOutput = 3 };

  KadrixPak(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

  // Runs one command; args exclude the program name.
  int run(const std::vector<std::string>& args);

 private:
  struct Options {
    std::string command;
    std::vector<std::string> positional;
    bool compress = false;
    bool tsv = false;
    bool strong = false;
    bool hasPasswordFile = false;
    std::string passwordFile;
  };

  int runCommand(const std::vector<std::string>& args);
  int dispatch(const std::vector<std::string>& args);
  Options parse(const std::vector<std::string>& args);
  int create(const Options& o);
  int list(const Options& o);
  int extract(const Options& o);
  int verify(const Options& o);
  int salvage(const Options& o);  // KadrixPakSalvage.cpp
  int thumbnail(const Options& o);

  // The password's first line from --password-file (UTF-8); empty when none.
  // Removes a symbolic link at path (extract and salvage replace links).
  static void replaceLink(const std::string& path);
  // The first line of the password file, or nothing without one.
  SecretBytes passwordFromFile(const Options& o);
  // The key for a mode, from the password file's password when there is one,
  // else typed on the terminal at a prompt naming path. The arguments must
  // outlive the asker.
  static std::function<SecretBytes(TQuavStreams::KeyMode)> keyAsker(const Options& o, const std::string& path,
                                                                    const SecretBytes& filePassword);
  // How a package file was protected, for the first line of the output.
  struct Mode {
    bool compressed = false;
    bool encrypted = false;
    bool sealed = false;
  };
  // Loads the package file into store, asking for the key if it is
  // encrypted or sealed; returns its mode.
  Mode loadPackage(const Options& o, const std::string& path, PackageStore& store);
  void printMode(const Mode& mode);

  void printHelp();

  std::ostream& out_;
  std::ostream& err_;
};

}  // namespace kadrix
