// SPDX-License-Identifier: GPL-3.0-or-later
// Thumbnails: fitting a decoded picture into one strip cell. (Decoding a
// stored picture is the store's LoadImageBitmap.)
//
// FormatujMiniaturki fits a bitmap into CellWidth x CellHeight without ever
// enlarging it: a picture wider than the cell is brought to the cell's width,
// then one still taller than the cell to its height (32-bit integer
// arithmetic, truncating); a shrunk picture goes through ResampleBitmap, one
// that already fits is copied pixel for pixel. The thumbnail is centred, an
// odd leftover pixel going right or down.
//
// ResampleBitmap averages, for each target pixel, the box of source pixels
// from nearest(c * sx) to nearest(c * sx + sx) in each direction, both ends
// included, nearest rounding half to even, sums in 64 bits. The source is
// never changed (a non-24-bit source is read as 24-bit, a band of rows at a
// time); the
// target becomes 24-bit, at least 1 x 1; a target there is no memory for
// raises std::bad_alloc.
//
// None of these keep state; they are not thread-safe on shared arguments.
#pragma once

// Qt
#include <QImage>
#include <QSize>

// Standard
#include <cstdint>
#include <functional>

// Local
#include "store/TImageRecord.h"

namespace kadrix {

class PackageStore;

constexpr int32_t CellWidth = 160;
constexpr int32_t CellHeight = 120;

// Where and how large the last thumbnail is inside its cell.
struct ThumbnailFit {
  int32_t ThumbWidth = 0;  // as computed by the fitting rule (may be 0)
  int32_t ThumbHeight = 0;
  int32_t ThumbOffsetX = 0;  // from the cell's left edge
  int32_t ThumbOffsetY = 0;  // from the cell's top edge
  bool resampled = false;    // false: copied unchanged
};

// The blank cell: CellWidth x CellHeight, white with a one-pixel black outline.
QImage makeBlankCell();
// The cell of a picture that cannot be decoded: the blank cell with a dark
// red frame, a cross and the word "uszkodzony" (Messages::kPictureDamaged)
// drawn in it. Its colours are its own, so it reads alike in every colour
// scheme.
QImage makeDamagedCell();

// The size record's picture is seen at: its stored Width and Height, swapped
// when the EXIF orientation of its stored bytes in store turns it a quarter.
// Bytes outside the data block count as having no orientation.
QSize uprightPictureSize(const PackageStore& store, const TImageRecord& record);

// The fitting rule alone: where a picture of width x height goes in a cell,
// and whether it is resampled.
ThumbnailFit fitInCell(int64_t width, int64_t height);

// Fits SourceBitmap into one cell, writing ThumbBitmap.
ThumbnailFit FormatujMiniaturki(const QImage& SourceBitmap, QImage& ThumbBitmap);

// Scales Source into Target at NewWidth x NewHeight (each raised to 1 when
// below). When Notify is true and a changed handler is given, it is called
// once after Target is filled.
void ResampleBitmap(const QImage& Source, QImage& Target, int32_t NewWidth, int32_t NewHeight, bool Notify,
                    const std::function<void()>& changed = {});

}  // namespace kadrix
