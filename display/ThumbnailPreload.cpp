// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/ThumbnailPreload.h"

// System
#include <sched.h>

// Standard
#include <algorithm>
#include <utility>

namespace kadrix {

namespace {

// Idle: the thread runs only when a core would otherwise be idle. Where the
// system refuses, it keeps the normal priority: still correct, only less kind.
void setIdle(pthread_t thread, bool idle) {
#ifdef SCHED_IDLE
  // The priority must be 0 for both policies; the return value is ignored, so where the system
  // refuses, the thread keeps its current policy.
  sched_param param{};
  param.sched_priority = 0;
  pthread_setschedparam(thread, idle ? SCHED_IDLE : SCHED_OTHER, &param);
#else
  (void)thread;
  (void)idle;
#endif
}

}  // namespace

// At least one worker, even when threads is 0; the threads are started by the first start() that
// brings jobs, not here.
ThumbnailPreload::ThumbnailPreload(unsigned threads, Make make)
    : threadCount_(std::max(1u, threads)), make_(std::move(make)) {}

ThumbnailPreload::~ThumbnailPreload() {
  {
    std::lock_guard lock(mutex_);
    // Setting stop and clearing the queue under the lock makes each waking worker return instead
    // of taking another job; a job already being decoded still finishes before its join returns.
    stop_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void ThumbnailPreload::start(uint64_t generation, std::vector<Job> jobs) {
  {
    std::lock_guard lock(mutex_);
    // The new jobs replace the old queue rather than joining it.
    queue_.clear();
    queueGeneration_ = generation;
    for (Job& job : jobs) {
      const auto sameJob = [&](const Running& r) {
        // A job that a worker is already decoding for the same key, box and generation is skipped,
        // so the picture is not decoded twice; its result still reaches finished_ from that
        // worker.
        return r.key == job.key && r.box == job.box && r.generation == generation;
      };
      if (std::none_of(running_.begin(), running_.end(), sameJob)) queue_.push_back(std::move(job));
    }
  }
  // The workers are started once, by the first start() with any jobs.
  if (threads_.empty() && !jobs.empty()) {
    threads_.reserve(threadCount_);
    for (unsigned i = 0; i < threadCount_; ++i) threads_.emplace_back([this] { run(); });
  }
  wake_.notify_all();
}

void ThumbnailPreload::cancel() {
  std::lock_guard lock(mutex_);
  queue_.clear();
}

void ThumbnailPreload::settle(int32_t first, int32_t last) {
  std::unique_lock lock(mutex_);
  queue_.clear();
  const auto wanted = [&](const Running& r) { return r.n >= first && r.n <= last; };
  for (const Running& r : running_) {
    if (wanted(r)) setIdle(r.thread, false);
  }
  // Each finished picture notifies done_, so this wait ends once no worker holds a picture in
  // first..last.
  done_.wait(lock, [&] { return std::none_of(running_.begin(), running_.end(), wanted); });
}

void ThumbnailPreload::finish() {
  std::unique_lock lock(mutex_);
  // Workers that take a job during this wait run at normal priority (see run).
  urgent_ = true;
  for (const Running& r : running_) setIdle(r.thread, false);
  done_.wait(lock, [&] { return queue_.empty() && running_.empty(); });
  urgent_ = false;
}

std::vector<ThumbnailPreload::Result> ThumbnailPreload::collect(uint64_t generation) {
  std::vector<Finished> finished;
  {
    std::lock_guard lock(mutex_);
    // The swap takes every finished result at once; results of other generations are dropped here,
    // not kept.
    finished.swap(finished_);
  }
  std::vector<Result> results;
  for (Finished& f : finished) {
    if (f.generation == generation) results.push_back(std::move(f.result));
  }
  return results;
}

bool ThumbnailPreload::busy() const {
  std::lock_guard lock(mutex_);
  return !queue_.empty() || !running_.empty();
}

void ThumbnailPreload::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
    if (stop_) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    // The generation is read under the lock when the job is taken, so a later start() cannot
    // relabel this job.
    const uint64_t generation = queueGeneration_;
    running_.push_back(Running{job.n, job.key, job.box, generation, pthread_self()});
    setIdle(pthread_self(), !urgent_);
    // The lock is released during the decode, so the window's thread can queue, settle or collect
    // meanwhile.
    lock.unlock();

    // A picture that fails is left to the page that shows it, which reports
    // the error.
    ThumbnailResult made = make_(job.n, std::move(job.bytes), job.box);

    lock.lock();
    // Each worker has at most one Running entry at a time, so matching on the thread finds exactly
    // its own.
    running_.erase(std::find_if(running_.begin(), running_.end(),
                                [](const Running& r) { return pthread_equal(r.thread, pthread_self()); }));
    if (made.ok())
      finished_.push_back(
          Finished{generation, Result{job.n, job.record, std::move(made.thumbnail), job.box, job.key}});
    done_.notify_all();
  }
}

}  // namespace kadrix
