// SPDX-License-Identifier: GPL-3.0-or-later
// Kinds of errors raised by the package store.
//
// EPackageDamaged: an inner package whose count, names, data size or picture
// ranges do not fit its length; an ECorruptFile of the Package layer that
// also says which check failed and on which number.
// EPackageTooLarge: adding a picture would take the data block past 2 GiB.
// EBitmapError: the image library could not read a BMP file, or write one;
// it carries the file (empty when writing to memory) and the library's reason.
// Their messages are the table's texts (platform/Messages.h).
#pragma once

#include <cstdint>
#include <string>

#include "container/ECorruptFile.h"

namespace kadrix {

class EPackageDamaged : public ECorruptFile {
 public:
  enum class Fault {
    Count,         // value: the picture count
    NameLength,    // value: the picture's number
    DataSize,      // value: the data block's size
    PictureRange,  // value: the picture's number
  };
  EPackageDamaged(Fault fault, int64_t value);
  Fault fault() const { return fault_; }
  int64_t value() const { return value_; }

 private:
  Fault fault_;
  int64_t value_;
};

class EPackageTooLarge : public Exception {
 public:
  EPackageTooLarge();
};

class EBitmapError : public Exception {
 public:
  EBitmapError(StreamOp operation, std::string path, const std::string& reason);
  StreamOp operation() const { return operation_; }
  const std::string& path() const { return path_; }

 private:
  StreamOp operation_;
  std::string path_;
};

}  // namespace kadrix
