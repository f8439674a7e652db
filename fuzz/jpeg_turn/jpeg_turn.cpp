// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: transformJpeg on arbitrary bytes, the way a stored picture is
// turned for good.
//
// The first byte picks the transform (its low three bits: transpose, flipX,
// flipY), the rest is the picture. Either it is refused with EJpegError, or
// the result must read back as a JPEG of the size reported, with the EXIF
// orientation 1. Anything else, or any sanitizer report, is a finding.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/ExifOrientation.h"
#include "platform/JpegImage.h"
#include "platform/JpegTurn.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const kadrix::JpegTransform transform{(data[0] & 1) != 0, (data[0] & 2) != 0, (data[0] & 4) != 0};
  const std::span<const uint8_t> picture(data + 1, size - 1);
  kadrix::TurnedJpeg turned;
  try {
    turned = kadrix::transformJpeg(picture, transform);
  } catch (const kadrix::EJpegError&) {
    return 0;
  }
  check(turned.width > 0 && turned.height > 0);
  check(kadrix::exifOrientation(turned.bytes) == kadrix::kOrientationAsStored);
  kadrix::JpegImage read;
  try {
    read.loadFromBytes(std::span<const uint8_t>(turned.bytes));
  } catch (const kadrix::EJpegError&) {
    check(false);
  }
  check(read.width() == turned.width && read.height() == turned.height);
  return 0;
}
