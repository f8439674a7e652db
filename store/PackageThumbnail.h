// SPDX-License-Identifier: GPL-3.0-or-later
// PackageThumbnail: the first picture of a package file as a small upright
// picture, for the desktop's file manager (kadrix-pak thumbnail).
//
// It runs on files nobody chose (a download, a memory stick), so everything
// it does is bounded, whatever the file says:
//   - only plain and compressed packages: an encrypted or sealed one is left
//     alone (Protected), never deciphered, no password asked;
//   - a plain file is read by seeking to what it needs (the entries' heads,
//     the inner package's head and first record, the picture), never whole;
//   - a compressed payload is expanded only up to kMaxExpanded bytes, with
//     the recovery decoder that stops at the first fault: the first picture
//     must lie within them;
//   - the picture's bytes are at most kMaxPictureBytes, its size at most
//     kMaxPixels pixels, and it is decoded at the smallest of libjpeg's
//     scales (1/8 to 1/1) that still gives the size asked for, a band of
//     rows at a time, the scaled picture at most kMaxScaledPixels;
//   - it reads its input only.
// Memory is therefore at most about kMaxExpanded + kMaxPictureBytes + the
// scaled picture (a few tens of MiB); time is that of one scaled decode.
//
// The result is the picture turned upright by its EXIF orientation and
// scaled smoothly to fit size x size (never enlarged). Damage anywhere gives
// Damaged, never an exception; the stream's own read errors and lack of
// memory pass through.
#pragma once

// Qt
#include <QImage>

// Standard
#include <cstdint>

namespace kadrix {

class Stream;

struct PackageThumbnail {
  enum class Outcome {
    Made,       // image holds the thumbnail
    Protected,  // an encrypted or sealed package: no thumbnail
    Empty,      // a package without pictures
    TooLarge,   // beyond one of the bounds above
    Damaged,    // not a package, or its first picture cannot be read
  };
  Outcome outcome = Outcome::Damaged;
  QImage image;

  static constexpr int64_t kMaxExpanded = int64_t{32} << 20;
  static constexpr int64_t kMaxPictureBytes = int64_t{32} << 20;
  static constexpr int64_t kMaxPixels = int64_t{100} << 20;
  static constexpr int64_t kMaxScaledPixels = int64_t{4} << 20;
  static constexpr int kMaxSize = 1024;
};

// The thumbnail of the package file read from file, fitting size x size
// pixels (1 to kMaxSize).
PackageThumbnail thumbnailOfPackage(Stream& file, int size);

}  // namespace kadrix
