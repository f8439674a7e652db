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
#include <QPoint>
#include <QSize>

// Standard
#include <cstdint>
#include <functional>

// Local
#include "store/TImageRecord.h"

class QPainter;

namespace kadrix {

class PackageStore;

constexpr int32_t CellWidth = 160;
constexpr int32_t CellHeight = 120;

// How a thumbnail's pixels are made. Exact: from the picture decoded at full
// size, pixel for pixel what FormatujMiniaturki makes of it (the strip's).
// Scaled: from the picture decoded at libjpeg's reduced scale, close to the
// exact pixels but not the same, at a fraction of the work (the grid's).
enum class ThumbnailKind : uint8_t { Exact, Scaled };

// The cell a thumbnail is made for: its size in the window's pixels, the
// device pixel ratio of the screen it shows on and the kind of thumbnail the
// view takes. Its bitmap is made at the device pixels of the cell (a 160 x
// 120 cell at ratio 2: 320 x 240 pixels); at ratio 1 the device pixels are
// the window's pixels. Boxes of different kinds are different cells, so a
// cache never hands one kind to a view that takes the other.
struct ThumbnailBox {
  int32_t width = CellWidth;
  int32_t height = CellHeight;
  double ratio = 1.0;
  ThumbnailKind kind = ThumbnailKind::Exact;

  // n window pixels in device pixels, rounded to the nearest.
  int32_t device(int32_t n) const;
  bool operator==(const ThumbnailBox&) const = default;
  bool operator<(const ThumbnailBox& other) const;
};

// Where and how large the last thumbnail is inside its cell.
struct ThumbnailFit {
  int32_t ThumbWidth = 0;  // as computed by the fitting rule (may be 0), in window pixels
  int32_t ThumbHeight = 0;
  int32_t ThumbOffsetX = 0;  // from the cell's left edge
  int32_t ThumbOffsetY = 0;  // from the cell's top edge
  bool resampled = false;    // false: copied unchanged
  // The bitmap's size in device pixels: ThumbWidth x ThumbHeight at the
  // box's ratio (each at least 1) when resampled, else the picture's size.
  int32_t BitmapWidth = 0;
  int32_t BitmapHeight = 0;
};

// The blank cell: CellWidth x CellHeight, white with a one-pixel black
// outline; at another device pixel ratio the same in device pixels (the
// outline as wide as one window pixel), with that ratio.
QImage makeBlankCell(double ratio = 1.0);
// The cell of a picture that cannot be decoded: the blank cell with a dark
// red frame, a cross and the word "uszkodzony" (Messages::kPictureDamaged)
// drawn in it. Its colours are its own, so it reads alike in every colour
// scheme. At another ratio it is drawn at the device pixels, as above.
QImage makeDamagedCell(double ratio = 1.0);

// The size record's picture is seen at: its stored Width and Height, swapped
// when the EXIF orientation of its stored bytes in store turns it a quarter.
// Bytes outside the data block count as having no orientation.
QSize uprightPictureSize(const PackageStore& store, const TImageRecord& record);

// The fitting rule alone: where a picture of width x height goes in a cell,
// and whether it is resampled.
ThumbnailFit fitInCell(int64_t width, int64_t height);
// The same rule for a cell of any box: the place and size in the box's
// window pixels, fitted into box.width x box.height; the bitmap is the
// picture shrunk to that size in device pixels, or the picture unchanged
// when it is no larger than that. At ratio 1 with the strip's cell this is
// fitInCell.
ThumbnailFit fitInBox(int64_t width, int64_t height, const ThumbnailBox& box);

// Fits SourceBitmap into one cell, writing ThumbBitmap.
ThumbnailFit FormatujMiniaturki(const QImage& SourceBitmap, QImage& ThumbBitmap);
// Fits SourceBitmap into a cell of box (fitInBox), writing ThumbBitmap with
// the box's device pixel ratio.
ThumbnailFit FormatujMiniaturki(const QImage& SourceBitmap, QImage& ThumbBitmap, const ThumbnailBox& box);

// Draws a thumbnail into the cell whose top-left corner is at cell: pixel
// for pixel when its bitmap has the device size of its place, scaled
// smoothly into its place otherwise.
void drawThumbnail(QPainter& painter, QPoint cell, const QImage& ThumbBitmap, const ThumbnailFit& fit);

// Scales Source into Target at NewWidth x NewHeight (each raised to 1 when
// below). When Notify is true and a changed handler is given, it is called
// once after Target is filled.
void ResampleBitmap(const QImage& Source, QImage& Target, int32_t NewWidth, int32_t NewHeight, bool Notify,
                    const std::function<void()>& changed = {});

}  // namespace kadrix
