// SPDX-License-Identifier: GPL-3.0-or-later
// JpegExtent: where a JPEG stream ends, found from its own structure alone.
//
// Used to find pictures in bytes whose records are gone. From a start-of-image
// marker the walk reads the stream segment by segment: a marker (after any
// fill bytes 0xFF), then, for a marker with a length, the segment that length
// covers; after a start-of-scan segment the entropy-coded data, in which 0xFF
// is only ever followed by 0x00 (a stuffed byte) or a restart marker
// (0xD0..0xD7), so the first other marker ends it. The walk ends at the
// end-of-image marker. Only a stream with at least one frame header (SOF0..
// SOF15 but DHT, JPG and DAC) before its first scan, and at least one scan,
// counts; anything else that is not JPEG structure (a nested start of image,
// a byte other than 0xFF where a marker belongs, the reserved marker 0x00, a
// length below 2, a segment or the data running past the bytes given) ends
// the walk without a stream.
//
// The walk proves structure, never content: whether the pixels decode is the
// decoder's question. It reads each byte at most once and allocates nothing.
#pragma once

// Standard
#include <cstddef>
#include <cstdint>
#include <span>

namespace kadrix {

struct JpegWalk {
  // The stream's length, from its start-of-image marker through its
  // end-of-image marker; 0 when the bytes hold no whole stream there.
  size_t length = 0;
  // How far the walk read before it ended: the stream's length when one was
  // found, else the first byte it could not take as structure (at least 2).
  // Whatever lies before it was read as segments of this stream, so a search
  // for further streams goes on from there and never into an embedded
  // picture (an EXIF thumbnail lies inside a segment).
  size_t reached = 0;
};

// Walks the JPEG stream whose start-of-image marker (FF D8) is bytes[0..1].
// Bytes that do not begin with that marker give {0, 1}.
JpegWalk walkJpeg(std::span<const uint8_t> bytes);

}  // namespace kadrix
