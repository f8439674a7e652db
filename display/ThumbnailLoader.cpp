// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/ThumbnailLoader.h"

// Standard
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

// Local
#include "platform/Exceptions.h"
#include "store/PackageStore.h"

namespace kadrix {

namespace {

// Picture n's stored bytes, copied, or the range error the store raises for
// a record outside the data block.
std::vector<uint8_t> copyOfBytes(const PackageStore& store, const TImageRecord& record) {
  const StoredBytes bytes = store.storedBytes(record);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Worker threads making the thumbnails of the jobs in order. They own
// everything they read (the jobs and the decode are theirs); stopped and
// joined when this goes out of scope, however the page ends.
class Workers {
 public:
  Workers(std::vector<ThumbnailPreload::Job> jobs, ThumbnailDecode decode, size_t count)
      : jobs_(std::move(jobs)), decode_(std::move(decode)), slots_(jobs_.size()) {
    threads_.reserve(count);
    for (size_t i = 0; i < count; ++i) threads_.emplace_back([this] { run(); });
  }

  ~Workers() {
    stop_ = true;
    for (std::thread& t : threads_) t.join();
  }

  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  // Waits for the k-th job and hands its result over.
  ThumbnailResult take(size_t k) {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return slots_[k].done; });
    return std::move(slots_[k].result);
  }

 private:
  struct Slot {
    bool done = false;
    ThumbnailResult result;
  };

  void run() {
    for (;;) {
      const size_t k = next_++;
      if (k >= jobs_.size() || stop_) return;
      ThumbnailPreload::Job& job = jobs_[k];
      ThumbnailResult result = makeThumbnail(job.n, std::move(job.bytes), decode_, job.box);
      {
        std::lock_guard lock(mutex_);
        slots_[k].result = std::move(result);
        slots_[k].done = true;
      }
      ready_.notify_all();
    }
  }

  std::vector<ThumbnailPreload::Job> jobs_;
  const ThumbnailDecode decode_;
  std::vector<Slot> slots_;
  std::atomic<size_t> next_{0};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<std::thread> threads_;
};

// What a page does for one picture, decided when the page starts.
struct Planned {
  TImageRecord record;
  uint64_t key;
  std::optional<ThumbnailResult> known;  // a cached thumbnail, or the range error
  size_t job = 0;                        // otherwise: its job
};

}  // namespace

ThumbnailLoader::ThumbnailLoader(size_t cacheCapacity) : cache_(cacheCapacity), decode_(bandDecode()) {}

ThumbnailLoader::~ThumbnailLoader() = default;

void ThumbnailLoader::takePreloaded() {
  if (!preload_) return;
  for (ThumbnailPreload::Result& r : preload_->collect(package_)) {
    cache_.insert(r.key, std::move(r.thumbnail), r.box);
  }
}

void ThumbnailLoader::keepOnly(const std::set<uint64_t>& live) {
  takePreloaded();
  cache_.keepOnly([&](uint64_t key) { return live.count(key) != 0; });
}

void ThumbnailLoader::forget() {
  cancelPreload();
  ++package_;
  takePreloaded();  // what finished for the last package is dropped
  cache_.forget();
}

const CachedThumbnail* ThumbnailLoader::cached(const PackageStore& store, int32_t n,
                                               const ThumbnailBox& box) {
  cache_.setSensitive(store.sensitive());
  takePreloaded();
  const uint64_t key = store.pictureKey(n);
  return key != 0 ? cache_.find(key, box) : nullptr;
}

void ThumbnailLoader::preloadAround(const PackageStore& store, int32_t first, int32_t last,
                                    const ThumbnailBox& box) {
  cache_.setSensitive(store.sensitive());
  if (!preload_) {
    preload_ = std::make_unique<ThumbnailPreload>(
        threads(), [this](int32_t n, std::vector<uint8_t> bytes, const ThumbnailBox& cell) {
          return makeThumbnail(n, std::move(bytes), decode_, cell);
        });
  }
  takePreloaded();
  // The page after this one first: browsing goes forward more often.
  const int32_t size = last - first + 1;
  std::vector<ThumbnailPreload::Job> jobs;
  const auto queue = [&](int32_t from, int32_t to) {
    for (int32_t n = std::max(from, 1); n <= std::min(to, store.count()); ++n) {
      const TImageRecord& r = *store.picture(n);
      const uint64_t key = store.pictureKey(n);
      if (cache_.find(key, box) != nullptr) continue;
      try {
        jobs.push_back(ThumbnailPreload::Job{n, r, copyOfBytes(store, r), box, key});
      } catch (const EReadError&) {
        // Left to the page that shows it, which reports the error.
      } catch (const EFileChanged&) {
      }
    }
  };
  queue(last + 1, last + size);
  queue(first - size, first - 1);
  preload_->start(package_, std::move(jobs));
}

void ThumbnailLoader::cancelPreload() {
  if (preload_) preload_->cancel();
}

void ThumbnailLoader::finishPreload() {
  if (!preload_) return;
  preload_->finish();
  takePreloaded();
}

unsigned ThumbnailLoader::threads() const {
  return threads_ != 0 ? threads_ : std::max(1u, std::thread::hardware_concurrency());
}

void ThumbnailLoader::loadPage(const PackageStore& store, int32_t first, int32_t last,
                               const CellStep& starting, const CellReady& ready, const ThumbnailBox& box) {
  if (last < first) return;
  cache_.setSensitive(store.sensitive());
  if (preload_) {
    preload_->settle(first, last);
    takePreloaded();
  }

  // Every picture's way is decided here, once: what the cache has is taken
  // now (this page's own thumbnails may push it out later), the rest is
  // copied out of the store for decoding.
  std::vector<Planned> plan;
  std::vector<ThumbnailPreload::Job> jobs;
  for (int32_t n = first; n <= last; ++n) {
    const TImageRecord* record = store.picture(n);
    if (record == nullptr) throw std::out_of_range("picture number");
    Planned p{*record, store.pictureKey(n), std::nullopt, 0};
    if (const CachedThumbnail* hit = cache_.find(p.key, box)) {
      p.known = ThumbnailResult{n, *hit, nullptr, hit->progressive};
    } else {
      try {
        jobs.push_back(ThumbnailPreload::Job{n, p.record, copyOfBytes(store, p.record), box, p.key});
        p.job = jobs.size() - 1;
      } catch (const EReadError&) {
        p.known = ThumbnailResult{n, {}, std::current_exception(), std::nullopt};
      } catch (const EFileChanged&) {
        // Its file changed under the package: it cannot be read, as a
        // picture outside the data block cannot.
        p.known = ThumbnailResult{n, {}, std::current_exception(), std::nullopt};
      }
    }
    plan.push_back(std::move(p));
  }

  const size_t workerCount = jobs.size() >= 2 ? std::min<size_t>(threads(), jobs.size()) : 0;
  std::unique_ptr<Workers> workers;
  if (workerCount >= 2) workers = std::make_unique<Workers>(std::move(jobs), decode_, workerCount);

  for (int32_t n = first; n <= last; ++n) {
    starting(n);
    Planned& p = plan[static_cast<size_t>(n - first)];
    if (p.known) {
      ready(*p.known);
      continue;
    }
    ThumbnailResult made =
        workers ? workers->take(p.job) : makeThumbnail(n, std::move(jobs[p.job].bytes), decode_, box);
    if (made.ok()) cache_.insert(p.key, made.thumbnail, box);
    ready(made);
  }
}

}  // namespace kadrix
