// SPDX-License-Identifier: GPL-3.0-or-later
// ExportCommands: the pictures written out of the package: "Zapisz obraz"
// (one picture, to a file chosen, in the format its name asks for) and the
// exports of the pictures selected or of all of them to a folder, each under
// the name kadrix-pak extract gives it (pictureFileName). Damaged pictures
// are left out and named. Nothing decrypted reaches a file but by an export
// or a save. Write errors escape to the caller (the window's error report).
#pragma once

// Standard
#include <cstdint>
#include <vector>

// Local
#include "app/Dialogs.h"

namespace kadrix {

class PackageView;
struct TImageRecord;

class ExportCommands {
 public:
  explicit ExportCommands(PackageView& view);
  ExportCommands(const ExportCommands&) = delete;
  ExportCommands& operator=(const ExportCommands&) = delete;

  void mnuZapiszClick();
  void mnuEksportZaznaczoneClick();
  void mnuEksportWszystkieClick();

  // The export dialog's settings; its folder is set afresh each time.
  FileDialogSpec SPDlg;

 private:
  // The export dialog for record (its own format first, its name offered in
  // the export folder): the file to write, the extension of the picture's
  // format added when the name has none, after the question before an
  // existing file is replaced; empty when cancelled. kind becomes the format
  // the name asks for.
  QString choosePictureTarget(const TImageRecord& record, int32_t& kind);
  void exportToFolder(const std::vector<int32_t>& numbers);
  // Tells text and returns true when the selected picture is damaged.
  bool refusedAsDamaged(const char* text);

  PackageView& view_;
};

}  // namespace kadrix
