// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/ImageWipe.h"

// Standard
#include <cstring>

namespace kadrix {

bool wipeImage(QImage& image) noexcept {
  bool wiped = false;
  if (!image.isNull() && image.isDetached()) {
    // Detached: bits() hands out these very pixels, without a copy.
    ::explicit_bzero(image.bits(), static_cast<size_t>(image.sizeInBytes()));
    wiped = true;
  }
  image = QImage();
  return wiped;
}

}  // namespace kadrix
