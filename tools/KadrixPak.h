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
//   kadrix-pak thumbnail PACKAGE PNG SIZE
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
//     pictures that are not sound (store/PictureCheck.h); salvage's package
//     with anything damaged or lost (it still writes every picture it proves
//     whole); thumbnail's package that gives no thumbnail;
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
//
// This class is the dispatcher: it picks the command (one class and file
// each: CreateCommand, ListCommand, ExtractCommand, VerifyCommand,
// SalvageCommand, ThumbnailCommand), runs it on PakOptions, and turns what it
// raises into the exit status and the words above (PakExit for the
// commands' own ends).
#pragma once

// Standard
#include <iosfwd>
#include <string>
#include <vector>

// Local
#include "PakOutput.h"

namespace kadrix {

class KadrixPak {
 public:
  KadrixPak(std::ostream& out, std::ostream& err) : output_(out, err) {}

  // Runs one command; args exclude the program name. Returns the exit status.
  int run(const std::vector<std::string>& args);

 private:
  int runCommand(const std::vector<std::string>& args);
  int dispatch(const std::vector<std::string>& args);
  void printHelp();

  PakOutput output_;
};

}  // namespace kadrix
