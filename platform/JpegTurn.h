// SPDX-License-Identifier: GPL-3.0-or-later
// JpegTurn: a JPEG picture turned or mirrored without decoding it: its DCT
// coefficients are read (jpeg_read_coefficients), moved block by block and
// within each block, and written again (jpeg_write_coefficients) with the
// same quantisation tables, so no pixel is computed anew.
//
// A transform is an optional transpose followed by optional mirrors across
// the columns (flipX) and the rows (flipY). A quarter turn clockwise is the
// transpose and flipX; counter-clockwise the transpose and flipY.
//
// Edges that are not whole blocks: a block at the right or bottom edge of a
// JPEG is only partly picture, and it can only stay at the right or bottom.
// When a mirror would carry such an edge to the left or the top, that edge's
// partial row or column of blocks (MCUs: up to 15 pixels) is trimmed, as the
// common lossless tools trim it; the picture's other edges keep every pixel.
// A picture smaller than one such MCU across that edge is refused.
//
// The EXIF orientation of the result is set to 1 (as stored) in every EXIF
// segment, so a viewer never applies it on top; the other APPn segments (not
// JFIF's and Adobe's, which the encoder writes itself) and comments are
// carried over. A progressive picture stays progressive.
#pragma once

// Standard
#include <cstdint>
#include <span>
#include <vector>

namespace kadrix {

struct JpegTransform {
  bool transpose = false;
  bool flipX = false;
  bool flipY = false;

  static JpegTransform quarterTurn(bool clockwise) { return {true, clockwise, !clockwise}; }
  // What turns a picture stored with EXIF orientation (1..8) upright.
  static JpegTransform upright(int orientation);
  // first, then second (second applied to what first made).
  static JpegTransform then(const JpegTransform& first, const JpegTransform& second);
  bool operator==(const JpegTransform&) const = default;
};

struct TurnedJpeg {
  std::vector<uint8_t> bytes;
  int width = 0;
  int height = 0;
};

// bytes transformed (see above), with the result's size. Throws EJpegError
// with libjpeg's code for a picture it cannot read, and with
// JERR_IMAGE_TOO_BIG's for one too small for the trim.
// The most memory a turn takes for the coefficients of the picture and of
// its turned copy together: a picture of about 200 megapixels in colour.
inline constexpr long kTurnMemoryLimit = 1L << 30;

TurnedJpeg transformJpeg(std::span<const uint8_t> bytes, const JpegTransform& transform);

}  // namespace kadrix
