// SPDX-License-Identifier: GPL-3.0-or-later
// BandThumbnail: a picture's thumbnail made from its JPEG bytes a band of
// rows at a time, never holding the whole decoded picture.
//
// fitJpegInBands(jpeg, ThumbBitmap) gives exactly what the whole-bitmap path
// gives -- the full-size decode turned upright by the EXIF orientation
// (JpegImage::decodeUpright), then FormatujMiniaturki -- pixel for pixel,
// with the same fit. It takes ResampleBitmap's boxes (computed in upright
// coordinates, each one a rectangle of stored pixels under any of the eight
// orientations) and its integer sums, only added in the order the decoder
// delivers the stored rows: integer sums do not depend on the order of their
// terms, so every average is the same. A gray picture's single level counts
// for blue, green and red, as its palette says.
//
// Memory: the decoder's band (JpegBandRows rows), the column sums of the one
// or two boxes being gathered (a row of 16-, 32- or 64-bit sums each) and
// the thumbnail. A picture that fits a cell unchanged is small enough to be
// kept whole and copied. (libjpeg itself keeps a progressive JPEG's
// coefficients for the whole picture until its last scan.)
//
// fitJpegScaled(jpeg, ThumbBitmap, box) makes the grid's thumbnail
// (ThumbnailKind::Scaled): the picture decoded at libjpeg's reduced scale
// (thumbnailScaleDenom), then averaged into the cell's bitmap a band at a
// time, in boxes that tile the decoded pixels (ResampleBoxes'
// tilingBoxEnds: each such pixel stands for a block of the picture, so the
// exact boxes' shared ends would move it by half a block). Its fit and
// bitmap size are the exact thumbnail's; its pixels differ a little. A
// picture no reduction suits (one that fits the cell, or is only a little
// larger) takes the exact way, pixel for pixel.
//
// Errors: EJpegError as JpegImage's decode raises it; std::bad_alloc.
// Thread-safe: keeps no state; jpeg must stay unchanged during the call.
#pragma once

// Qt
#include <QImage>

// Standard
#include <cstdint>
#include <span>

// Local
#include "display/Thumbnails.h"

namespace kadrix {

class JpegImage;

ThumbnailFit fitJpegInBands(std::span<const uint8_t> jpeg, QImage& ThumbBitmap);
// The same for a cell of box: FormatujMiniaturki with box, pixel for pixel.
ThumbnailFit fitJpegInBands(std::span<const uint8_t> jpeg, QImage& ThumbBitmap, const ThumbnailBox& box);

// The decoder's reduction (1, 2, 4 or 8) for a picture seen at width x height
// in a cell of box: the largest whose decoded picture is still at least the
// thumbnail's bitmap (its device pixels) in both directions; 1 when the
// picture is not shrunk.
int thumbnailScaleDenom(int64_t width, int64_t height, const ThumbnailBox& box);
// The thumbnail of jpeg (loaded: its header read) at the decoder's scale.
ThumbnailFit fitJpegScaled(const JpegImage& jpeg, QImage& ThumbBitmap, const ThumbnailBox& box);

}  // namespace kadrix
