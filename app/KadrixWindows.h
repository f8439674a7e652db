// SPDX-License-Identifier: GPL-3.0-or-later
// KadrixWindows: the program's four windows, created once at start in this
// order: the main window Fmain, the password dialog FHaslo, the preview
// window Form2 and the help window FPomoc. They live until the end of the
// program; windows are only hidden and shown.
//
// The main window's commands ask through the dialogs given, or, when none
// are given, through QtDialogs.
#pragma once

// Local
#include <memory>

namespace kadrix {

class Dialogs;
class TFHaslo;
class TFmain;
class TForm2;
class TFPomoc;

class KadrixWindows {
 public:
  explicit KadrixWindows(std::unique_ptr<Dialogs> dialogs = nullptr);
  ~KadrixWindows();
  KadrixWindows(const KadrixWindows&) = delete;
  KadrixWindows& operator=(const KadrixWindows&) = delete;

  TFmain* Fmain;
  TFHaslo* FHaslo;
  TForm2* Form2;
  TFPomoc* FPomoc;

 private:
  std::unique_ptr<TFmain> fmain_;
  std::unique_ptr<TForm2> form2_;
  std::unique_ptr<Dialogs> dialogs_;
};

}  // namespace kadrix
