// Helpers shared by the benchmarks: the pseudo-random generator that makes
// their inputs, libjpeg encoding of a generated picture, and libjpeg's
// full-scale decode (the limit several benchmarks compare against).
// Header-only, so each benchmark stays one executable of its own.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include <jpeglib.h>

namespace kadrix::bench {

// One step of Marsaglia's 32-bit xorshift; returns the new state.
inline uint32_t xorshift(uint32_t& x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

// n pseudo-random bytes (the low byte of each xorshift step), the same for
// every run.
inline std::vector<uint8_t> pseudoRandomBytes(size_t n) {
  std::vector<uint8_t> v(n);
  uint32_t x = 2463534242u;
  for (auto& b : v) b = static_cast<uint8_t>(xorshift(x));
  return v;
}

// An RGB picture of width x height encoded by libjpeg at the given quality
// (default 4:2:0). fillRow(y, row) writes row y (width * 3 bytes); rows are
// asked for in order from the top.
template <typename FillRow>
std::vector<uint8_t> encodeJpeg(int width, int height, int quality, FillRow fillRow) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    fillRow(static_cast<int>(cinfo.next_scanline), row.data());
    JSAMPROW r[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, r, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<uint8_t> bytes(out, out + size);
  std::free(out);
  return bytes;
}

// libjpeg's full-scale decode of one JPEG into a freshly allocated pixel
// buffer, sixteen rows per call.
inline std::unique_ptr<uint8_t[]> decodeJpegFullScale(const uint8_t* data, size_t size) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  const size_t stride = static_cast<size_t>(cinfo.output_width) * cinfo.output_components;
  std::unique_ptr<uint8_t[]> pixels(new uint8_t[stride * cinfo.output_height]);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW rows[16];
    const int n = std::min<int>(16, static_cast<int>(cinfo.output_height - cinfo.output_scanline));
    for (int k = 0; k < n; ++k) rows[k] = pixels.get() + (cinfo.output_scanline + k) * stride;
    jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(n));
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return pixels;
}

}  // namespace kadrix::bench
