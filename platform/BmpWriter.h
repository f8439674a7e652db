// SPDX-License-Identifier: GPL-3.0-or-later
// BmpWriter: a decoded picture written as a BMP file a row at a time, so that
// the file never has to be whole in memory.
//
// The file is the one Qt's BMP writer makes of the decoded bitmap: a 14-byte
// file header, a 40-byte information header, for a gray picture a palette of
// the 256 gray levels, then the rows bottom-up, each padded with zeros to a
// multiple of 4 bytes; 24-bit BGR, or 8-bit indexes into the gray palette.
// The resolution fields hold that of a bitmap made on this machine (Qt's
// default). docs/FORMAT.md ("Files derived from a package") gives the bytes.
//
// The constructor writes the headers at out's position and makes room for the
// rows; writeRow puts one row in its place, in any order. finish() leaves
// out's position after the file. A row never written stays zeros.
#pragma once

// Standard
#include <cstdint>
#include <vector>

namespace kadrix {

class Stream;

class BmpWriter {
 public:
  // width x height pixels (both at least 1), BGR triples or gray levels.
  BmpWriter(Stream& out, int width, int height, bool gray);
  BmpWriter(const BmpWriter&) = delete;
  BmpWriter& operator=(const BmpWriter&) = delete;

  // Row y (0 is the top) from width samples.
  void writeRow(int y, const uint8_t* samples);
  void finish();

  // The size of the whole file.
  int64_t fileSize() const { return pixelsAt_ + rowStride_ * height_; }

 private:
  Stream& out_;
  int64_t start_;
  int64_t pixelsAt_;   // from start_
  int64_t rowStride_;  // bytes per row, padding included
  int height_;
  int64_t rowBytes_;  // bytes of samples per row
  std::vector<uint8_t> row_;
};

}  // namespace kadrix
