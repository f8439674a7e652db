// SPDX-License-Identifier: GPL-3.0-or-later
// PictureImport: a picture file read onto the end of a data block, as the add,
// insert and paste commands and kadrix-pak's create take it.
//
// The kind comes from the file's extension (PictureKind): a JPEG file's bytes
// are read straight onto the end of the data block and its header read there
// (they are stored as they are); a BMP file is read by Qt's image reader and
// encoded as JPEG, progressive when the carried flag says so. The record
// returned starts from base (the template, or the record an insert displaces)
// and gets the kind, the size, the name (NomImage) and the bytes' Offset and
// Size. A refused extension returns Kind -1 and reads nothing.
//
// Errors: a file that cannot be opened or read raises the EStreamError kinds
// naming it; a JPEG whose header cannot be read EJpegError; a BMP Qt cannot
// read EBitmapError; a data block that would pass 2 GiB EPackageTooLarge.
// Whatever fails, the data block is as it was.
//
// The carried progressive flag: a JPEG file read sets it to its own; a BMP
// encoded leaves it alone.
#pragma once

// Qt
#include <QString>
#include <QStringList>

// Standard
#include <cstdint>
#include <string>
#include <vector>

// Local
#include "platform/JpegImage.h"
#include "platform/MemoryStream.h"
#include "store/TImageRecord.h"

namespace kadrix {

// The file-name part of path: what follows its last '/'.
QString fileNamePart(const QString& path);
// The extension of path's file-name part from its last "." on, or empty.
QString pictureExtension(const QString& path);
// 0 for ".bmp", 1 for ".jpg" and ".jpe" (A-Z compared as a-z), -1 otherwise.
int PictureKind(const QString& extension);
// The picture name for a file: its file-name part before the first ".", cut
// to 11 characters, as Windows-1250 bytes (unknown characters become '?').
std::string NomImage(const QString& path);

// The names of pictures added together, one per path in order: NomImage,
// except where the names of two or more would be equal once cut. Those get
// the first four bytes of their file's name, '~' and its last six (so
// IMG_20260712_101500 and IMG_20260712_101501 become IMG_~101500 and
// IMG_~101501: the part that tells them apart is usually at the end); when
// that does not tell them apart either, their cut name shortened by as much
// as "~N" needs and "~N" after it, N counting 1, 2, ... in order. Names
// already unique keep NomImage's form; a made name never equals another name
// of the batch.
std::vector<std::string> distinctNames(const QStringList& paths);

// Appends the picture of file to data (see above) and returns its record.
TImageRecord importPictureFile(const QString& file, const TImageRecord& base, MemoryStream& data,
                               bool& progressive);

// While it lives, jpeg reads with the carried progressive flag; whatever
// happens, the flag it ends with is carried on.
class CarriedFlag {
 public:
  CarriedFlag(bool& carried, JpegImage& jpeg) : carried_(carried), jpeg_(jpeg) {
    jpeg_.setProgressive(carried_);
  }
  ~CarriedFlag() { carried_ = jpeg_.progressive(); }
  CarriedFlag(const CarriedFlag&) = delete;
  CarriedFlag& operator=(const CarriedFlag&) = delete;

 private:
  bool& carried_;
  JpegImage& jpeg_;
};

}  // namespace kadrix
