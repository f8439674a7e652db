// Thumbnails: decoding a stored picture and fitting it into one strip cell.
//
// LoadImageBitmap copies a record's Size bytes from Offset of the data block
// into the JPEG object and decodes them at full size into the source bitmap
// (24-bit BGR, or 8-bit gray palette for a grayscale JPEG); the data block's
// position is left at Offset + Size. A range outside the data block raises
// EReadError before anything changes; a body the decoder cannot read raises
// EJpegError "JPEG error #N".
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
// never changed (a non-24-bit source is read through a 24-bit copy); the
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

class JpegImage;
class MemoryStream;

constexpr int32_t CellWidth = 160;
constexpr int32_t CellHeight = 120;

// Where and how large the last thumbnail is inside its cell.
struct ThumbnailFit {
  int32_t ThumbWidth = 0;    // as computed by the fitting rule (may be 0)
  int32_t ThumbHeight = 0;
  int32_t ThumbOffsetX = 0;  // from the cell's left edge
  int32_t ThumbOffsetY = 0;  // from the cell's top edge
  bool resampled = false;    // false: copied unchanged
};

// The blank cell: CellWidth x CellHeight, white with a one-pixel black outline.
QImage makeBlankCell();

// Decodes record's picture from PackageData into JpegImage and SourceBitmap.
void LoadImageBitmap(TImageRecord record, MemoryStream& PackageData, JpegImage& JpegImage,
                     QImage& SourceBitmap);

// The size record's picture is seen at: its stored Width and Height, swapped
// when the EXIF orientation of its bytes in PackageData turns it a quarter.
// Bytes outside the data block count as having no orientation.
QSize uprightPictureSize(const TImageRecord& record, const MemoryStream& PackageData);

// Fits SourceBitmap into one cell, writing ThumbBitmap.
ThumbnailFit FormatujMiniaturki(const QImage& SourceBitmap, QImage& ThumbBitmap);

// Scales Source into Target at NewWidth x NewHeight (each raised to 1 when
// below). When Notify is true and a changed handler is given, it is called
// once after Target is filled.
void ResampleBitmap(const QImage& Source, QImage& Target, int32_t NewWidth, int32_t NewHeight, bool Notify,
                    const std::function<void()>& changed = {});

}  // namespace kadrix
