// SPDX-License-Identifier: GPL-3.0-or-later
// Picture fixtures made on the spot: JPEG files written straight through
// libjpeg (independently of the program's JPEG object) and BMP files written
// byte by byte, so that no test depends on image files from elsewhere.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace kadrix::test {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

enum class JpegColour { Colour, Gray, Cmyk, Ycck };

struct JpegSpec {
  int width = 16;
  int height = 16;
  JpegColour colour = JpegColour::Colour;
  bool progressive = false;
  int quality = 95;
  // Optimised Huffman tables and no JFIF segment: the smallest file.
  bool compact = false;
  // Restart markers every this many MCUs (0: none).
  int restartInterval = 0;
  // Pixel at (x, y); for Gray only r is used.
  std::function<Rgb(int x, int y)> pixel = [](int, int) { return Rgb{200, 100, 50}; };
};

std::vector<uint8_t> makeJpeg(const JpegSpec& recipe);
// A valid JPEG of exactly `size` bytes (a comment segment makes up the rest).
std::vector<uint8_t> jpegOfSize(size_t size, uint8_t shade = 128);

// Bottom-up BMP files: 24-bit colour, or 8-bit with a gray palette.
std::vector<uint8_t> makeBmp24(int width, int height, const std::function<Rgb(int x, int y)>& pixel);
std::vector<uint8_t> makeBmp8Gray(int width, int height, const std::function<uint8_t(int x, int y)>& level);

// Start-of-frame type (0xC0 baseline, 0xC2 progressive, ...) and number of
// start-of-scan markers of a JPEG, found by walking its segments.
int jpegFrameMarker(const std::vector<uint8_t>& jpeg);
int jpegScanCount(const std::vector<uint8_t>& jpeg);
int jpegComponents(const std::vector<uint8_t>& jpeg);

}  // namespace kadrix::test
