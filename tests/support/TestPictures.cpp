// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestPictures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <jpeglib.h>

namespace kadrix::test {

namespace {

// Writes the low `bytes` bytes of x, least significant first: x = 0x1234 with bytes = 2 appends
// 0x34, 0x12.
void putLe(std::vector<uint8_t>& v, uint32_t x, int bytes) {
  for (int i = 0; i < bytes; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// A fixture that libjpeg refuses is a broken test: say why and stop.
[[noreturn]] void fixtureError(j_common_ptr cinfo) {
  // libjpeg requires error_exit not to return, so the formatted message is printed and the process
  // aborts.
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  std::fprintf(stderr, "fixture JPEG: %s\n", text);
  std::abort();
}

// Walks the marker segments up to the first scan; calls f(marker, segment).
template <typename F>
void walkSegments(const std::vector<uint8_t>& j, F f) {
  // Starts past the 2-byte start-of-image marker. The length field counts itself but not the
  // marker, so the body is at i + 4 and the next marker is at i + 2 + length. The walk stops at
  // start of scan (0xDA), because entropy-coded data follows it. It also stops at a byte that is
  // not 0xFF, or when fewer than 4 bytes remain.
  size_t i = 2;
  while (i + 4 <= j.size() && j[i] == 0xFF) {
    const uint8_t marker = j[i + 1];
    const size_t length = (static_cast<size_t>(j[i + 2]) << 8) | j[i + 3];
    f(marker, i + 4);
    if (marker == 0xDA) return;
    i += 2 + length;
  }
}

}  // namespace

std::vector<uint8_t> makeJpeg(const JpegSpec& recipe) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  err.error_exit = fixtureError;
  // jpeg_mem_dest makes libjpeg allocate the output buffer, which is copied and freed with free()
  // at the end.
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&cinfo, &out, &outSize);
  cinfo.image_width = static_cast<JDIMENSION>(recipe.width);
  cinfo.image_height = static_cast<JDIMENSION>(recipe.height);
  const bool gray = recipe.colour == JpegColour::Gray;
  const bool cmyk = recipe.colour == JpegColour::Cmyk || recipe.colour == JpegColour::Ycck;
  cinfo.input_components = gray ? 1 : cmyk ? 4 : 3;
  cinfo.in_color_space = gray ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
  // jpeg_set_defaults chooses tables and the JPEG colour space from in_color_space, so the input
  // fields must be set before it, and the colour space override must come after it.
  jpeg_set_defaults(&cinfo);
  if (recipe.colour == JpegColour::Cmyk) jpeg_set_colorspace(&cinfo, JCS_CMYK);
  // Cmyk and Ycck feed the same CMYK samples; only the colour space stored in the file differs.
  if (recipe.colour == JpegColour::Ycck) jpeg_set_colorspace(&cinfo, JCS_YCCK);
  jpeg_set_quality(&cinfo, recipe.quality, TRUE);
  if (recipe.progressive) jpeg_simple_progression(&cinfo);
  if (recipe.compact) {
    cinfo.optimize_coding = TRUE;
    cinfo.write_JFIF_header = FALSE;
  }
  cinfo.restart_interval = static_cast<unsigned>(recipe.restartInterval);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(recipe.width) * cinfo.input_components);
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = static_cast<int>(cinfo.next_scanline);
    for (int x = 0; x < recipe.width; ++x) {
      const Rgb p = recipe.pixel(x, y);
      if (gray) {
        row[x] = p.r;
      } else if (cmyk) {
        // Inks stored inverted, as Adobe's encoder writes them (255 = no ink).
        const int k = 255 - std::max({p.r, p.g, p.b});
        const auto ink = [k](uint8_t c) { return k == 255 ? 0 : (255 - c - k) * 255 / (255 - k); };
        row[4 * x + 0] = static_cast<uint8_t>(255 - ink(p.r));
        row[4 * x + 1] = static_cast<uint8_t>(255 - ink(p.g));
        row[4 * x + 2] = static_cast<uint8_t>(255 - ink(p.b));
        row[4 * x + 3] = static_cast<uint8_t>(255 - k);
      } else {
        row[3 * x + 0] = p.r;
        row[3 * x + 1] = p.g;
        row[3 * x + 2] = p.b;
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // The buffer libjpeg allocated is copied into the vector before it is freed.
  std::vector<uint8_t> bytes(out, out + outSize);
  std::free(out);
  return bytes;
}

// An 8x8 compact gray JPEG is built, then a comment segment is inserted after start of image. For
// example, base 150 and size 200 give comment 50: marker 2, length field 48, and 46 'k' bytes. The
// total is 2 + 50 + 148 = 200. At least 4 extra bytes are needed for the marker and length.
std::vector<uint8_t> jpegOfSize(size_t size, uint8_t shade) {
  JpegSpec recipe;
  recipe.width = recipe.height = 8;
  recipe.colour = JpegColour::Gray;
  recipe.compact = true;
  recipe.pixel = [shade](int, int) { return Rgb{shade, shade, shade}; };
  std::vector<uint8_t> base = makeJpeg(recipe);
  if (size < base.size() + 4) throw std::runtime_error("jpegOfSize: too small");
  const size_t comment = size - base.size();  // marker, length and text
  std::vector<uint8_t> out(base.begin(), base.begin() + 2);
  out.push_back(0xFF);
  out.push_back(0xFE);
  out.push_back(static_cast<uint8_t>((comment - 2) >> 8));
  out.push_back(static_cast<uint8_t>(comment - 2));
  out.insert(out.end(), comment - 4, 'k');
  out.insert(out.end(), base.begin() + 2, base.end());
  return out;
}

namespace {

// The 14-byte file header and 40-byte info header of an uncompressed,
// bottom-up BMP whose palette of paletteColours entries follows them.
std::vector<uint8_t> bmpHeaders(int width, int height, int bitsPerPixel, uint32_t paletteColours,
                                uint32_t dataSize) {
  // Pixel data starts after the 54 header bytes and 4 bytes per palette entry. A positive height
  // marks rows stored bottom-up. Compression 0 means uncompressed. The two 2835 fields are the
  // horizontal and vertical resolution in pixels per metre.
  const uint32_t dataStart = 54 + paletteColours * 4;
  std::vector<uint8_t> v{'B', 'M'};
  putLe(v, dataStart + dataSize, 4);
  putLe(v, 0, 4);
  putLe(v, dataStart, 4);
  putLe(v, 40, 4);
  putLe(v, static_cast<uint32_t>(width), 4);
  putLe(v, static_cast<uint32_t>(height), 4);
  putLe(v, 1, 2);
  putLe(v, static_cast<uint32_t>(bitsPerPixel), 2);
  putLe(v, 0, 4);
  putLe(v, dataSize, 4);
  putLe(v, 2835, 4);
  putLe(v, 2835, 4);
  putLe(v, paletteColours, 4);
  putLe(v, 0, 4);
  return v;
}

}  // namespace

std::vector<uint8_t> makeBmp24(int width, int height, const std::function<Rgb(int x, int y)>& pixel) {
  // Each row is padded to a multiple of 4 bytes. For width 5: 15 bytes round up to 16, one padding
  // byte per row.
  const uint32_t stride = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  const uint32_t dataSize = stride * static_cast<uint32_t>(height);
  std::vector<uint8_t> v = bmpHeaders(width, height, 24, 0, dataSize);
  // Rows are written from the bottom up and pixels in B, G, R order, as the header's positive
  // height requires.
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const Rgb p = pixel(x, y);
      v.insert(v.end(), {p.b, p.g, p.r});
    }
    v.insert(v.end(), stride - static_cast<uint32_t>(width) * 3, 0);
  }
  return v;
}

std::vector<uint8_t> makeBmp8Gray(int width, int height, const std::function<uint8_t(int x, int y)>& level) {
  // For width 5 the stride is 8, so each row gets 3 padding bytes.
  const uint32_t stride = (static_cast<uint32_t>(width) + 3) & ~3u;
  const uint32_t dataSize = stride * static_cast<uint32_t>(height);
  std::vector<uint8_t> v = bmpHeaders(width, height, 8, 256, dataSize);
  // Palette entry i is gray level i, in B, G, R, reserved order, so each pixel byte is its own
  // level.
  for (int i = 0; i < 256; ++i) v.insert(v.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) v.push_back(level(x, y));
    v.insert(v.end(), stride - static_cast<uint32_t>(width), 0);
  }
  return v;
}

// Start-of-frame markers are 0xC0 to 0xCF, except 0xC4, 0xC8 and 0xCC, which share the range. The
// last one before the scan wins; the result is -1 when there is none.
int jpegFrameMarker(const std::vector<uint8_t>& jpeg) {
  int frame = -1;
  walkSegments(jpeg, [&](uint8_t marker, size_t) {
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
      frame = marker;
  });
  return frame;
}

int jpegComponents(const std::vector<uint8_t>& jpeg) {
  int components = -1;
  walkSegments(jpeg, [&](uint8_t marker, size_t body) {
    // Only frame types 0xC0 to 0xC2 are read. Their body holds precision (1 byte), height (2) and
    // width (2), so the component count is at offset 5.
    if (marker >= 0xC0 && marker <= 0xC2) components = jpeg[body + 5];
  });
  return components;
}

int jpegScanCount(const std::vector<uint8_t>& jpeg) {
  // Independent of the program's scanner: let libjpeg run in buffered-image
  // mode and count the scans it consumes.
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  err.error_exit = fixtureError;
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&cinfo, TRUE);
  int scans = 0;
  // A single-scan file is answered without decoding anything.
  if (!jpeg_has_multiple_scans(&cinfo)) {
    scans = 1;
  } else {
    // In buffered-image mode jpeg_start_decompress reads up to the first scan. Each later scan
    // then reports JPEG_REACHED_SOS from jpeg_consume_input. The loop ends at end of image or when
    // input suspends.
    cinfo.buffered_image = TRUE;
    jpeg_start_decompress(&cinfo);
    for (;;) {
      const int rc = jpeg_consume_input(&cinfo);
      if (rc == JPEG_REACHED_SOS) ++scans;
      if (rc == JPEG_REACHED_EOI || rc == JPEG_SUSPENDED) break;
    }
    scans += 1;  // the first scan was reached inside jpeg_start_decompress
  }
  jpeg_destroy_decompress(&cinfo);
  return scans;
}

}  // namespace kadrix::test
