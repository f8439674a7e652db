// SPDX-License-Identifier: GPL-3.0-or-later
// PakOutput: where kadrix-pak writes: standard output for results, standard
// error for faults and progress (TerminalProgress, LineBuffer), and the
// forms its lines share: the mode line, names made fit to print, and the
// words for a picture that is not sound.
#pragma once

// Qt
#include <QString>

// Standard
#include <iosfwd>
#include <string>

// Local
#include "store/PictureCheck.h"

namespace kadrix {

class PakOutput {
 public:
  PakOutput(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

  std::ostream& out() { return out_; }
  std::ostream& err() { return err_; }

  // The first line of list, extract, verify and salvage: how the package
  // file was protected.
  void printMode(bool compressed, bool encrypted, bool sealed);

  // A name fit to print: control characters (which could steer the terminal
  // or break a tab-separated line) become '?'.
  static QString printable(const QString& text);
  static std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }
  // What is wrong with a picture, in the words extract and verify name it
  // with; empty for a sound one. The words of the last verdict are kept and
  // given again for an equal one: a run of millions of bad records that
  // share their fault (empty ones, most often) costs them once.
  const std::string& fault(const PictureCheck::Verdict& verdict);

 private:
  std::ostream& out_;
  std::ostream& err_;
  PictureCheck::Verdict lastVerdict_;
  std::string lastFault_;  // the words for lastVerdict_
};

}  // namespace kadrix
