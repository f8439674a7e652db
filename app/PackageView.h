// SPDX-License-Identifier: GPL-3.0-or-later
// PackageView: what the package commands see of the main window. The main
// window (TFmain) is the one implementation; the commands never reach its
// controls.
#pragma once

// Qt
#include <QString>

// Standard
#include <cstdint>
#include <vector>

namespace kadrix {

class Dialogs;
class PackageDocument;

class PackageView {
 public:
  virtual ~PackageView() = default;

  // The open package's document, and the dialogs every question goes
  // through.
  virtual PackageDocument& document() = 0;
  virtual Dialogs& dialogs() const = 0;

  // The program's folder, with a trailing '/'.
  virtual QString appDir() const = 0;
  // The package file the caption names; setting it sets the file name shown
  // beside the strip too.
  virtual QString packagePath() const = 0;
  virtual void setPackagePath(const QString& path) = 0;

  // The selected picture (0 when none) and the first picture of the strip.
  virtual int32_t CurrentIndex() const = 0;
  virtual void setCurrentIndex(int32_t index) = 0;
  virtual int32_t FirstShown() const = 0;
  virtual void setFirstShown(int32_t first) = 0;

  // A package just created: one blank cell, no names, the frame over the
  // first cell, the details saying "brak".
  virtual void showEmptyPackage() = 0;
  // A package just read: the strip from picture 1, the frame over the first
  // cell, the details.
  virtual void showOpenedPackage() = 0;
  // The strip from picture first (a blank cell when the package is empty),
  // the frame over the first cell, the details.
  virtual void refreshStrip(int32_t first) = 0;
  // The strip redrawn at a page showing picture index, which becomes the
  // selected picture (the frame over its cell), and the details; a package
  // left empty shows its blank cell. index past the last picture selects the
  // last one.
  virtual void showPicture(int32_t index) = 0;
  // The pictures selected (PictureSelection::selected): in package order, the
  // current one alone when no other is selected.
  virtual std::vector<int32_t> selectedPictures() const = 0;
  // Shows picture current as showPicture does, with numbers selected.
  virtual void selectPictures(const std::vector<int32_t>& numbers, int32_t current) = 0;
  // The caption and the detail fields only (AktualizujAll).
  virtual void refreshDetails() = 0;
  // Closes the preview window when it is open.
  virtual void closePreview() = 0;
  // Lets go of every decoded picture of the package and overwrites what no
  // one else holds (a protected package closed or replaced): the preview's
  // picture, the strip's bitmap, the thumbnails kept in memory. The cells
  // show blank until a package is shown again.
  virtual void wipePictures() = 0;

  // The password typed in the password dialog (empty until it was shown).
  virtual QString typedPassword() const = 0;
  // Empties the password dialog's field and its mirror once a command has
  // taken the password (the key then lives only with the package).
  virtual void forgetTypedPassword() = 0;
  // How the package on screen is protected, in words ("" for a plain one);
  // the caption shows them after the file.
  virtual void setProtectionShown(const QString& words) = 0;
  // No package at all, as at the start: a blank strip, the details saying
  // "brak", the program's own caption.
  virtual void showNoPackage() = 0;
  // A sentence the window keeps showing on its hint line until the next
  // hint (why the package was closed).
  virtual void showNotice(const QString& text) = 0;
  // Whether picture index is known to be damaged (it could not be read or
  // decoded when it was shown).
  virtual bool pictureDamaged(int32_t index) const = 0;
};

}  // namespace kadrix
