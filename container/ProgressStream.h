// SPDX-License-Identifier: GPL-3.0-or-later
// ProgressStream: a stream that passes every read and write through to
// another stream and tells a progress hook how far the work has come.
//
// The hook is called with (bytes passed so far, total) once when the stream
// is made (0), then whenever another kStep bytes have passed, and once more
// by finish() (total). Reads and writes larger than kStep are split into
// pieces of kStep bytes, so the hook is called between the pieces; the bytes
// reaching the inner stream are the same, in the same order. When the hook
// returns false, EOperationCancelled is raised at that call.
//
// Seeking, sizes and positions are those of the inner stream; the count of
// bytes passed does not follow seeks.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/Stream.h"

namespace kadrix {

// Told (done, total) during long work; returns false to stop the work. A
// total of 0 tells work of unknown length under way (a sealed key being
// derived), told every few milliseconds while it lasts.
using ProgressHook = std::function<bool(int64_t done, int64_t total)>;

class ProgressStream final : public Stream {
 public:
  // Bytes between two calls of the hook.
  static constexpr int64_t kStep = int64_t{256} * 1024;

  // Calls hook(0, total) at once.
  ProgressStream(Stream& inner, const ProgressHook& hook, int64_t total);

  int64_t size() const override { return inner_.size(); }
  int64_t position() const override { return inner_.position(); }
  void seek(int64_t pos) override { inner_.seek(pos); }
  int64_t read(void* buffer, int64_t n) override;
  void write(const void* buffer, int64_t n) override;
  void setSize(int64_t newSize) override { inner_.setSize(newSize); }

  // Reports the work as complete: hook(total, total).
  void finish();

  // Calls hook(done, total); raises EOperationCancelled when it returns false.
  static void report(const ProgressHook& hook, int64_t done, int64_t total);

 private:
  void passed(int64_t n);

  Stream& inner_;
  const ProgressHook& hook_;
  int64_t total_;
  int64_t done_ = 0;
  int64_t nextReport_ = kStep;
};

}  // namespace kadrix
