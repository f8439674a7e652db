// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: a plain package file opened where its pictures lie
// (PackageFile::tryOpen), against the same file read whole by the container
// and taken apart in memory.
//
// The input is the file's bytes after its two flag bytes, which are always
// 20 20 (stored, not encrypted), so every input takes the path that reads
// only the entries' fields and the records. The file is made in memory
// (memfd) and opened through its /proc name.
//
// Both reads must agree: the same outcome (refused, damaged, cut short, no
// package, opened), OnCorrupt told exactly when the file is refused, and for
// an opened package the same records and the same bytes of every picture.
// A failed open leaves the store as it was. Then the package opened in place
// is saved to a second memory file, which must be byte for byte what the
// container writes for the package read in memory. Anything else is a
// finding. The second file is made in a folder of its own under /tmp (a
// save replaces its target by a rename).
#include <sys/mman.h>
#include <unistd.h>

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "container/ECorruptFile.h"
#include "container/QuavStreamCol.h"
#include "platform/Exceptions.h"
#include "platform/MemoryStream.h"
#include "store/PackageFile.h"
#include "store/PackageStore.h"

namespace {

using namespace kadrix;
using Outcome = PackageFile::OpenResult::Outcome;

void check(bool ok) {
  if (!ok) std::abort();
}

// A file in memory, removed when it goes.
struct MemoryFile {
  int fd = -1;
  explicit MemoryFile(const std::vector<uint8_t>& bytes) {
    fd = ::memfd_create("kadrix-fuzz", MFD_CLOEXEC);
    check(fd >= 0);
    check(::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()));
  }
  ~MemoryFile() { ::close(fd); }
  std::string path() const { return "/proc/self/fd/" + std::to_string(fd); }
};

std::vector<std::vector<uint8_t>> pictures(const PackageStore& s) {
  std::vector<std::vector<uint8_t>> out;
  for (int32_t n = 1; n <= s.count(); ++n) {
    const StoredBytes b = s.pictureBytes(n);
    out.emplace_back(b.begin(), b.end());
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file{0x20, 0x20};
  file.insert(file.end(), data, data + size);
  const MemoryFile input(file);

  // The reference: the container reads the file whole.
  Outcome expected = Outcome::Opened;
  PackageStore reference;
  bool read = false;
  try {
    TQuavStreams c;
    c.LoadFromFile(input.path());
    read = true;
    MemoryStream inner;
    if (!c.TakeStream(PayloadEntryName, inner)) {
      expected = Outcome::NoPackage;
    } else {
      reference.ChargerUnPaquet(std::move(inner), QStringLiteral("fuzz.pak"));
    }
  } catch (const ECorruptFile&) {
    expected = read ? Outcome::Damaged : Outcome::Refused;
  } catch (const EReadError&) {
    expected = Outcome::CutShort;
  }

  PackageStore s;
  s.newPackage(QStringLiteral("before"));
  TQuavStreams container;
  int corrupt = 0;
  container.SetOnCorrupt([&](TQuavStreams&) { ++corrupt; });
  const PackageFile::OpenResult result =
      PackageFile::tryOpen(container, QString::fromStdString(input.path()), s);
  check(result.outcome == expected);
  check(corrupt == (expected == Outcome::Refused ? 1 : 0));
  if (expected != Outcome::Opened) {
    check(s.count() == 0 && s.packageName() == QStringLiteral("before") && s.heldFile() == nullptr);
    return 0;
  }
  check(s.count() == reference.count());
  for (int32_t n = 1; n <= s.count(); ++n) check(*s.picture(n) == *reference.picture(n));
  check(pictures(s) == pictures(reference));

  // Saved as it lies, it is what the container writes for the package read
  // in memory (a package of more than the container can state is refused
  // alike).
  TQuavStreams writer;
  writer.SetCompressed(false);
  writer.AddStream(PayloadEntryName, reference.WritePackage());
  MemoryStream expectedFile;
  writer.SaveToStream(expectedFile);
  static const std::string folder = [] {
    char name[] = "/tmp/kadrix-fuzz-XXXXXX";
    check(::mkdtemp(name) != nullptr);
    return std::string(name);
  }();
  const std::string out = folder + "/out.pak";
  TQuavStreams saver;
  saver.SetCompressed(false);
  PackageFile::save(saver, QString::fromStdString(out), s);
  FILE* f = std::fopen(out.c_str(), "rb");
  check(f != nullptr);
  std::vector<uint8_t> written(file.size() + expectedFile.size() + 16);
  written.resize(std::fread(written.data(), 1, written.size(), f));
  std::fclose(f);
  check(written == expectedFile.toVector());
  return 0;
}
