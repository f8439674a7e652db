// SPDX-License-Identifier: GPL-3.0-or-later
// PictureCommands: the commands of the "Obraz" menu that change the
// pictures or the clipboard: add (several files, in reading order, each
// refused file told by name), insert at the selection, delete after one
// question, move one place or where the grid drops them, sort by name,
// rename, turn a quarter, undo and redo, copy and paste. Each change is one
// edit of the PackageDocument, and so one step to undo; the commands only
// choose what to change, ask and show. They act on the pictures selected;
// damaged ones are left and named. Failures they expect end them with their
// message; anything else escapes to the caller with the package as the
// document left it.
#pragma once

// Qt
#include <QString>
#include <QStringList>

// Standard
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Local
#include "app/Dialogs.h"

namespace kadrix {

class PackageDocument;
class PackageView;
class PictureClipboard;

class PictureCommands {
 public:
  // guardProcess: called once a copy changed what the clipboard holds.
  PictureCommands(PackageView& view, PictureClipboard& clipboard, std::function<void()> guardProcess);
  PictureCommands(const PictureCommands&) = delete;
  PictureCommands& operator=(const PictureCommands&) = delete;

  void mnuDodajClick();
  void mnuWstawClick();
  void mnuUsunClick();
  // Ctrl+Shift+Left, Ctrl+Shift+Right: the pictures selected one place to
  // that side (orderMovingOnePlace), still selected.
  void mnuWLewoClick();
  void mnuWPrawoClick();
  // Pictures dragged in the grid: pictures put, together, just before
  // picture before (count + 1: at the end), still selected; where they
  // already are, nothing changes.
  void movePictures(const std::vector<int32_t>& pictures, int32_t before);
  // "Sortuj według nazwy": the package in the order of its names; the same
  // pictures stay selected.
  void mnuSortujClick();
  // Ctrl+R, Ctrl+L: the pictures selected turned a quarter for good.
  void mnuObrocPrawoClick();
  void mnuObrocLewoClick();
  // "Cofnij" and "Ponów": the last change taken back or done again, the
  // pictures it touched selected.
  void mnuCofnijClick();
  void mnuPonowClick();
  // "Kopiuj": the pictures selected kept in memory and offered on the
  // desktop's clipboard, never in a file. "Wklej": inserted at the selection
  // (appended without one), each name with "2" appended while there is room.
  void mnuKopiujClick();
  void mnuWklejClick();
  // Renames picture index to name (cut to 11 characters of Windows-1250); an
  // empty or unchanged name changes nothing. The picture stays selected.
  void renamePicture(int32_t index, const QString& name);

  // Adds the files as the add command adds those chosen in its dialog:
  // nothing but the message when there is no package.
  void addPictureFiles(const QStringList& paths);
  // paths in the order a person reads a list of files: by the user's locale,
  // without regard to case; names equal but for case still in a fixed order.
  static QStringList inReadingOrder(QStringList paths);

  // The add and insert dialog's settings; its folder is set afresh.
  FileDialogSpec OPDlg;

 private:
  PackageDocument& document() const;
  bool selectionValid() const;
  // True when a package was created or opened; otherwise tells the user so.
  bool packageOpen();
  // Strip from its first picture shown (brought into range), frame on the
  // first cell, details.
  void refresh();
  // Puts the pictures in order, the pictures chosen and current selected
  // where they went; step names the change to undo.
  void applyOrder(const std::vector<int32_t>& order, const std::vector<int32_t>& chosen, int32_t current,
                  const QString& step);
  void moveSelected(int step);
  void turnSelected(bool clockwise);
  // Shows the pictures an undo or redo touched.
  void showTouched(const std::optional<std::vector<int32_t>>& touched);

  PackageView& view_;
  PictureClipboard& clipboard_;
  std::function<void()> guardProcess_;
};

}  // namespace kadrix
