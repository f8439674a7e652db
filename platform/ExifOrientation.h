// SPDX-License-Identifier: GPL-3.0-or-later
// ExifOrientation: which way up a JPEG photo is meant to be seen.
//
// Cameras and phones store the sensor's rows as they were read and record in
// the EXIF data (an APP1 segment "Exif\0\0" holding a TIFF structure) how the
// picture is to be turned: the orientation tag 0x0112 of the first image
// directory, 1 to 8. The stored bytes are never changed; only what is shown
// is turned.
//
// Read here, beside the other JPEG code, rather than through a general EXIF
// library: one SHORT of the first directory is all that is needed, and forty
// lines that check every offset against the segment's end (and are fuzzed)
// are less to trust than a library that parses every tag, maker notes
// included, and adds a run-time dependency for it.
//
// exifOrientation walks the JPEG's marker segments up to the first scan,
// takes the first EXIF segment and reads the tag from its first directory.
// Every read is checked against the segment's end; there is no allocation
// and no recursion, and the walk advances at least two bytes per step, so any
// input ends in time linear in its size. Anything missing, damaged or outside
// 1..8 gives 1 (as stored). Thread-safe: no state.
//
// orientUpright turns decoded pixels as the orientation says; 1 (and any
// unknown value) returns the picture unchanged, the same pixels. Orientations
// 5 to 8 swap width and height (uprightSize).
#pragma once

// Qt
#include <QImage>
#include <QSize>

// Standard
#include <cstdint>
#include <span>

namespace kadrix {

constexpr int kOrientationAsStored = 1;

// The EXIF orientation of the JPEG in bytes, 1..8; 1 when there is none.
int exifOrientation(std::span<const uint8_t> jpeg);

// True for the orientations that turn the picture by a quarter.
// Sets the orientation tag inside one APP1 segment's payload (from "Exif\0\0"
// on) to value, in the byte order the segment uses; false when the payload
// has no orientation tag where exifOrientation would read it.
bool setOrientationInExif(std::span<uint8_t> app1Payload, int value);

constexpr bool swapsWidthAndHeight(int orientation) { return orientation >= 5 && orientation <= 8; }

// The size of a picture stored as width x height once turned upright.
QSize uprightSize(int width, int height, int orientation);

// The picture turned upright: 2 mirrored left-right, 3 turned half round,
// 4 mirrored top-bottom, 5 mirrored along the main diagonal, 6 turned a
// quarter clockwise, 7 mirrored along the other diagonal, 8 turned a quarter
// anticlockwise. Keeps the format (and a palette) of image.
QImage orientUpright(const QImage& image, int orientation);

}  // namespace kadrix
