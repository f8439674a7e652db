// SPDX-License-Identifier: GPL-3.0-or-later
// ThumbnailPreload: thumbnails made ahead of time, on background threads that
// run only when nothing else wants the processor (Linux SCHED_IDLE), so the
// page on screen and the rest of the program never wait for them.
//
// start(jobs) replaces whatever was queued before with jobs: each one is a
// picture number, its record, the cell it is made for and its own copy of the
// picture's bytes, so the workers never touch the store. Jobs already taken by a worker finish; their
// results, like every result, stay until collect() hands them over.
// cancel() drops the queued jobs. settle(first, last) cancels and then waits
// for the pictures first..last a worker is decoding right now, so a page about
// to be shown takes them instead of decoding them a second time; those workers
// are raised to the normal priority meanwhile, so a busy machine cannot starve
// the page through them. finish() waits for every queued job at the normal
// priority (for tests and benchmarks that need the preload done). collect()
// hands over every finished thumbnail made for generation (what the caller
// counts its packages by) and drops the others. A picture that cannot be decoded gives no result: the page
// that needs it decodes it and reports its error.
//
// All members are called from one thread (the window's); the workers are
// stopped and joined by the destructor.
#pragma once

// System
#include <pthread.h>

// Standard
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Local
#include "display/ThumbnailCache.h"
#include "display/ThumbnailResult.h"
#include "store/TImageRecord.h"

namespace kadrix {

class ThumbnailPreload {
 public:
  // Makes picture n's thumbnail for a cell of box from its bytes
  // (makeThumbnail); called on the workers, so it must be safe to call from
  // several threads at once.
  using Make = std::function<ThumbnailResult(int32_t n, std::vector<uint8_t> bytes, const ThumbnailBox& box)>;

  // key: the picture's key (PackageStore::pictureKey), which its thumbnail
  // is filed under.
  struct Job {
    int32_t n = 0;
    TImageRecord record;
    std::vector<uint8_t> bytes;
    ThumbnailBox box;
    uint64_t key = 0;
  };
  struct Result {
    int32_t n = 0;
    TImageRecord record;
    CachedThumbnail thumbnail;
    ThumbnailBox box;
    uint64_t key = 0;
  };

  ThumbnailPreload(unsigned threads, Make make);
  ~ThumbnailPreload();
  ThumbnailPreload(const ThumbnailPreload&) = delete;
  ThumbnailPreload& operator=(const ThumbnailPreload&) = delete;

  void start(uint64_t generation, std::vector<Job> jobs);
  void cancel();
  void settle(int32_t first, int32_t last);
  void finish();
  std::vector<Result> collect(uint64_t generation);

  // Whether a picture is queued or being decoded.
  bool busy() const;

 private:
  struct Finished {
    uint64_t generation;
    Result result;
  };

  void run();

  const unsigned threadCount_;
  const Make make_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;  // a job was queued, or stop
  std::condition_variable done_;  // a worker finished a picture
  std::deque<Job> queue_;
  uint64_t queueGeneration_ = 0;
  struct Running {
    int32_t n;
    uint64_t key;
    ThumbnailBox box;
    uint64_t generation;
    pthread_t thread;
  };
  std::vector<Running> running_;  // pictures being decoded now, and by whom
  bool urgent_ = false;           // finish() is waiting: no idle priority
  std::vector<Finished> finished_;
  bool stop_ = false;
  std::vector<std::thread> threads_;  // started with the first jobs
};

}  // namespace kadrix
