// SPDX-License-Identifier: GPL-3.0-or-later
// A process that does one thing to a package and nothing else, so that its
// time and peak memory can be measured from outside (bench/package_scale.sh):
//
//   package_probe make DIR COUNT WIDTH HEIGHT   writes COUNT photo-like JPEGs
//                                               DIR/p0001.jpg... (sixteen
//                                               pictures, each file made
//                                               distinct by a comment)
//   package_probe save PACKAGE OUT              opens PACKAGE, renames its
//                                               first picture and saves it to
//                                               OUT (OUT may be PACKAGE)
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "container/QuavStreamCol.h"
#include "store/PackageFile.h"
#include "store/PackageStore.h"

namespace {

std::vector<uint8_t> picture(int width, int height, int variant) {
  uint32_t noise = 2463534242u + static_cast<uint32_t>(variant);
  const auto clamp = [](double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  return kadrix::bench::encodeJpeg(width, height, 90, [&](int y, uint8_t* row) {
    for (int x = 0; x < width; ++x) {
      const int grain = static_cast<int>(kadrix::bench::xorshift(noise) % 9) - 4;
      const double s = std::sin(x * 0.0011 * (1 + variant)) * std::cos(y * 0.0017) * 90;
      row[3 * x] = clamp(120 + s + grain);
      row[3 * x + 1] = clamp(110 + s * 0.6 + y * 0.005 + grain);
      row[3 * x + 2] = clamp(90 - s * 0.5 + ((x / 300 + y / 300 + variant) % 2) * 30 + grain);
    }
  });
}

int make(const std::string& dir, int count, int width, int height) {
  std::vector<std::vector<uint8_t>> pictures;
  for (int v = 0; v < 16; ++v) pictures.push_back(picture(width, height, v));
  for (int i = 1; i <= count; ++i) {
    const std::vector<uint8_t>& jpeg = pictures[static_cast<size_t>(i % 16)];
    char name[32];
    std::snprintf(name, sizeof name, "/p%04d.jpg", i);
    const std::string comment = "bench picture " + std::to_string(i);
    const auto length = static_cast<uint16_t>(comment.size() + 2);
    std::ofstream out(dir + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(jpeg.data()), 2);  // SOI
    const char marker[4] = {char(0xFF), char(0xFE), char(length >> 8), char(length & 0xFF)};
    out.write(marker, 4);
    out.write(comment.data(), static_cast<std::streamsize>(comment.size()));
    out.write(reinterpret_cast<const char*>(jpeg.data()) + 2, static_cast<std::streamsize>(jpeg.size() - 2));
    if (!out) return 1;
  }
  return 0;
}

int save(const QString& package, const QString& out) {
  kadrix::PackageStore store;
  kadrix::TQuavStreams container;
  if (kadrix::PackageFile::open(container, package, store) != kadrix::PackageFile::Opened::Package) return 1;
  store.renamePicture(1, "zmieniona");
  kadrix::PackageFile::save(container, out, store);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "make" && argc == 6)
      return make(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    if (command == "save" && argc == 4)
      return save(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::fprintf(stderr, "usage: package_probe make DIR COUNT WIDTH HEIGHT | save PACKAGE OUT\n");
  return 2;
}
