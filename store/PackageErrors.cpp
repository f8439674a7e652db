// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/PackageErrors.h"

// Qt
#include <QString>

// Local
#include <utility>

#include "platform/Messages.h"

namespace kadrix {

namespace {

// Picks the table's text for the failed check; PictureRange breaks out of the switch, so it and
// any value outside the enum get the picture text returned after it.
const char* faultText(EPackageDamaged::Fault fault) {
  switch (fault) {
    case EPackageDamaged::Fault::Count:
      return Messages::kPackageCountFault;
    case EPackageDamaged::Fault::NameLength:
      return Messages::kPackageNameFault;
    case EPackageDamaged::Fault::DataSize:
      return Messages::kPackageDataSizeFault;
    case EPackageDamaged::Fault::PictureRange:
      break;
  }
  return Messages::kPackagePictureFault;
}

// The check's text takes the number as its argument, and that whole text then becomes the argument
// of the damaged-package message.
std::string damagedText(EPackageDamaged::Fault fault, int64_t value) {
  const QString why = QString::fromUtf8(faultText(fault)).arg(value);
  return QString::fromUtf8(Messages::kPackageDamaged).arg(why).toStdString();
}

// A write names no file, since the path is empty when writing to memory; a read passes the path
// and the reason as two arguments.
std::string bitmapText(StreamOp operation, const std::string& path, const std::string& reason) {
  const QString why = QString::fromStdString(reason);
  if (operation == StreamOp::Write)
    return QString::fromUtf8(Messages::kBitmapUnwritable).arg(why).toStdString();
  return QString::fromUtf8(Messages::kBitmapUnreadable).arg(QString::fromStdString(path), why).toStdString();
}

}  // namespace

EPackageDamaged::EPackageDamaged(Fault fault, int64_t value)
    : ECorruptFile(CorruptLayer::Package, damagedText(fault, value)), fault_(fault), value_(value) {}

EPackageTooLarge::EPackageTooLarge() : Exception(Messages::kPackageTooLarge) {}

// The base is built from path before path is moved into the member, because base initialisers run
// first.
EBitmapError::EBitmapError(StreamOp operation, std::string path, const std::string& reason)
    : Exception(bitmapText(operation, path, reason)), operation_(operation), path_(std::move(path)) {}

}  // namespace kadrix
