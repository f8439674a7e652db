// SPDX-License-Identifier: GPL-3.0-or-later
// The window's plain save of a package it holds in memory, against writing
// the same bytes from memory, in one run:
//   save        PackageFile::save of a 512 MiB plain package (the container
//               file under a temporary name, synced, renamed over the old
//               one): the store lends its data block, the header goes in
//               front of it by moving pages, and it is written from there
//   write+fsync the same number of bytes written from one block in memory
//               with write() over the file the last run wrote (truncated),
//               then fsync (the peer: the least a save that syncs its file
//               can do)
// Wall-clock time per save; the files live in a folder under /tmp that is
// removed at exit. ratio = save / write+fsync (target 1.2 or less).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "BenchSupport.h"
#include "container/QuavStreamCol.h"
#include "store/PackageFile.h"
#include "store/PackageStore.h"

namespace {

constexpr int64_t kPictureBytes = int64_t{4} << 20;
constexpr int kPictures = 128;  // 512 MiB

struct Held {
  QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/kadrix-save-XXXXXX")};
  kadrix::PackageStore store;
  int64_t fileSize = 0;

  Held() {
    if (!dir.isValid()) throw std::runtime_error("no temporary folder");
    store.newPackage(QStringLiteral("zapis"));
    // The bytes are never decoded: a save writes them as they are.
    const std::vector<uint8_t> bytes = kadrix::bench::pseudoRandomBytes(static_cast<size_t>(kPictureBytes));
    kadrix::TImageRecord record = kadrix::TImageRecord::templateRecord();
    record.Kind = 1;
    record.Width = 2400;
    record.Height = 1800;
    for (int i = 0; i < kPictures; ++i) store.appendPicture(record, bytes);
  }
  QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

Held& held() {
  static Held h;
  return h;
}

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_WindowSave(benchmark::State& state) {
  Held& h = held();
  const QString target = h.path("pakiet.pak");
  double peer = 0, ours = 0;
  std::vector<uint8_t> block;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    kadrix::TQuavStreams container;
    container.SetCompressed(false);
    kadrix::PackageFile::save(container, target, h.store);
    const double took = seconds(start);
    state.SetIterationTime(took);
    ours += took;

    // The peer, the same number of bytes from one block already in memory.
    state.PauseTiming();
    h.fileSize = QFileInfo(target).size();
    if (block.size() != static_cast<size_t>(h.fileSize)) block.assign(static_cast<size_t>(h.fileSize), 0x5a);
    const std::string peerPath = QFile::encodeName(h.path("kopia.bin")).toStdString();
    const auto peerStart = std::chrono::steady_clock::now();
    const int fd = ::open(peerPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) throw std::runtime_error("peer: open");
    for (size_t done = 0; done < block.size();) {
      const ssize_t put = ::write(fd, block.data() + done, block.size() - done);
      if (put <= 0) throw std::runtime_error("peer: write");
      done += static_cast<size_t>(put);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) throw std::runtime_error("peer: fsync");
    peer += seconds(peerStart);
    state.ResumeTiming();
  }
  state.counters["write_fsync_s"] = peer / static_cast<double>(state.iterations());
  state.counters["ratio"] = ours / peer;
  state.counters["MiB"] = static_cast<double>(h.fileSize) / (1 << 20);
}

}  // namespace

BENCHMARK(BM_WindowSave)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
