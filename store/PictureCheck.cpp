// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/PictureCheck.h"

// Local
#include "platform/JpegImage.h"

namespace kadrix {

// The header is read first. When it fails, the verdict is Header with libjpeg's code, size stays
// empty, and the body is never decoded.
PictureCheck::Verdict PictureCheck::judge(std::span<const uint8_t> bytes) {
  Verdict verdict;
  try {
    const JpegHeader header = ReadJpegHeader(bytes);
    // Decoded at full scale, the picture is as large as its header says.
    verdict.size = QSize(header.width, header.height);
  } catch (const EJpegError& e) {
    verdict.fault = Fault::Header;
    verdict.code = e.code();
    return verdict;
  }
  JpegDecodeWarnings warnings;
  // A nonzero code means decoding stopped. If any warning was counted, the fault is Warning,
  // otherwise Body; both keep the code returned. size stays the header's either way.
  if (const int code = DecodeJpegCleanly(bytes, &warnings)) {
    verdict.fault = warnings.count > 0 ? Fault::Warning : Fault::Body;
    verdict.code = code;
  }
  return verdict;
}

PictureCheck::Verdict PictureCheck::judge(std::span<const uint8_t> bytes, QSize stated) {
  return againstRecord(judge(bytes), stated);
}

// Only a sound verdict is held against the record. One already faulty keeps its own fault, so a
// Header or Body fault never turns into Size.
PictureCheck::Verdict PictureCheck::againstRecord(const Verdict& bytes, QSize stated) {
  Verdict verdict = bytes;
  if (verdict.sound() && verdict.size != stated) {
    verdict.fault = Fault::Size;
    verdict.stated = stated;
  }
  return verdict;
}

// code stays 0 and size stays empty, because no bytes were read.
PictureCheck::Verdict PictureCheck::unreadable() {
  Verdict verdict;
  verdict.fault = Fault::Unreadable;
  return verdict;
}

}  // namespace kadrix
