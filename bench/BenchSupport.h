// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the benchmarks: the pseudo-random generator that makes
// their inputs, libjpeg encoding of a generated picture, libjpeg's full-scale
// decode (the limit several benchmarks compare against), and measured child
// processes for the benchmarks of kadrix-pak.
// Header-only, so each benchmark stays one executable of its own.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <jpeglib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// One child process, measured: wall time around it, its peak resident memory
// (from wait4) and its exit status (-1 when it did not exit).
struct Run {
  double seconds = 0;
  int64_t peakBytes = 0;
  int status = -1;
};

// Runs body in a child process, its return value the exit status. Standard
// output goes to /dev/null, and standard error too when quietErrors.
template <typename Body>
Run runChild(Body body, bool quietErrors = false) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    if (quietErrors) dup2(null, 2);
    _exit(body());
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  Run run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakBytes = static_cast<int64_t>(usage.ru_maxrss) * 1024;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Runs the program argv[0] with argv in a measured child (127: it could not
// be started).
inline Run runProgram(const std::vector<std::string>& argv, bool quietErrors = false) {
  return runChild(
      [&] {
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        return 127;
      },
      quietErrors);
}

// kadrix-pak beside the benchmark (../tools/kadrix-pak), or $KADRIX_PAK.
inline std::string toolPath() {
  if (const char* env = std::getenv("KADRIX_PAK")) return env;
  namespace fs = std::filesystem;
  return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools" / "kadrix-pak").string();
}

}  // namespace kadrix::bench
