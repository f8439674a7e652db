// SPDX-License-Identifier: GPL-3.0-or-later
// PictureFolder: the folder extract and salvage write pictures into, made
// with its parents when missing. A file is placed only under a name the tool
// made (store/PictureExport.h's pictureFileName: nothing from a package leads
// outside the folder), and a symbolic link of that name is removed first, so
// it is replaced rather than followed. Raises EWriteError when the folder
// cannot be made, is no folder, or a link cannot be removed.
#pragma once

// Qt
#include <QString>

// Standard
#include <string>

namespace kadrix {

class PictureFolder {
 public:
  explicit PictureFolder(const std::string& dir);

  // The path to write fileName at, with no link there.
  std::string placeFor(const QString& fileName) const;

 private:
  std::string dir_;
};

}  // namespace kadrix
