// SPDX-License-Identifier: GPL-3.0-or-later
#include "container/ProgressStream.h"

#include <algorithm>

#include "container/EOperationCancelled.h"

namespace kadrix {

ProgressStream::ProgressStream(Stream& inner, const ProgressHook& hook, int64_t total)
    : inner_(inner), hook_(hook), total_(total) {
  report(hook_, 0, total_);
}

void ProgressStream::report(const ProgressHook& hook, int64_t done, int64_t total) {
  // An empty hook is never called, so nothing is reported and nothing cancels.
  if (hook && !hook(done, total)) throw EOperationCancelled();
}

void ProgressStream::passed(int64_t n) {
  done_ += n;
  if (done_ < nextReport_) return;
  // The next report is due kStep bytes after this one, counted from done_ rather than from the old
  // mark, so a piece that crosses the mark pushes later reports back instead of catching up.
  nextReport_ = done_ + kStep;
  report(hook_, done_, total_);
}

int64_t ProgressStream::read(void* buffer, int64_t n) {
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t got = 0;
  while (got < n) {
    const int64_t want = std::min(n - got, kStep);
    const int64_t piece = inner_.read(out + got, want);
    if (piece <= 0) break;
    got += piece;
    passed(piece);
    // A short piece is taken as the end of the data, and no further read is tried.
    if (piece < want) break;
  }
  return got;
}

void ProgressStream::write(const void* buffer, int64_t n) {
  const auto* in = static_cast<const uint8_t*>(buffer);
  for (int64_t written = 0; written < n;) {
    const int64_t piece = std::min(n - written, kStep);
    inner_.write(in + written, piece);
    written += piece;
    // Counted after the write, so when the hook cancels, this piece has already reached the inner
    // stream.
    passed(piece);
  }
}

void ProgressStream::finish() { report(hook_, total_, total_); }

}  // namespace kadrix
