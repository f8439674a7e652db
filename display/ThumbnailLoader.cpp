#include "display/ThumbnailLoader.h"

// Standard
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

// Local
#include "platform/Exceptions.h"
#include "platform/JpegImage.h"
#include "store/PackageStore.h"

namespace kadrix {

namespace {

bool inDataBlock(const TImageRecord& r, const PackageStore& store) {
  try {
    store.storedBytes(r);
    return true;
  } catch (const EReadError&) {
    return false;
  }
}

// One picture decoded by a worker.
struct Decoded {
  bool done = false;
  bool ok = false;
  CachedThumbnail thumbnail;
};

// Worker threads taking the missing pictures in order; stopped and joined
// when it goes out of scope, however the page ends.
class Workers {
 public:
  Workers(const std::vector<TImageRecord>& records, int32_t first, const std::vector<int32_t>& misses,
          const PackageStore& store, const ThumbnailLoader::Decode& decode, size_t count)
      : records_(records),
        first_(first),
        misses_(misses),
        store_(store),
        decode_(decode),
        slots_(misses.size()) {
    threads_.reserve(count);
    for (size_t i = 0; i < count; ++i) threads_.emplace_back([this] { run(); });
  }

  ~Workers() {
    stop_ = true;
    for (std::thread& t : threads_) t.join();
  }

  // Waits for the k-th missing picture and hands its result over.
  Decoded take(size_t k) {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return slots_[k].done; });
    return std::move(slots_[k]);
  }

 private:
  void run() {
    for (;;) {
      const size_t k = next_++;
      if (k >= misses_.size() || stop_) return;
      const int32_t n = misses_[k];
      const TImageRecord& r = records_[static_cast<size_t>(n - first_)];
      Decoded result;
      try {
        if (inDataBlock(r, store_)) {
          JpegImage jpeg;
          jpeg.loadFromBytes(store_.storedBytes(r));
          const QImage source = decode_(jpeg);
          result.thumbnail.fit = FormatujMiniaturki(source, result.thumbnail.ThumbBitmap);
          result.thumbnail.progressive = jpeg.progressive();
          result.ok = true;
        }
      } catch (...) {
        // Loaded again on the calling thread, which raises the error there.
        result = Decoded{};
      }
      {
        std::lock_guard lock(mutex_);
        slots_[k] = std::move(result);
        slots_[k].done = true;
      }
      ready_.notify_all();
    }
  }

  const std::vector<TImageRecord>& records_;
  const int32_t first_;
  const std::vector<int32_t>& misses_;
  const PackageStore& store_;
  const ThumbnailLoader::Decode& decode_;
  std::vector<Decoded> slots_;
  std::atomic<size_t> next_{0};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<std::thread> threads_;
};

}  // namespace

ThumbnailLoader::ThumbnailLoader(PackageStore& store, size_t cacheCapacity)
    : store_(store),
      cache_(cacheCapacity),
      decode_([](const JpegImage& jpeg) { return jpeg.decodeUpright(); }) {}

ThumbnailLoader::~ThumbnailLoader() = default;

void ThumbnailLoader::takePreloaded() {
  if (!preload_) return;
  for (ThumbnailPreload::Result& r : preload_->collect(cache_.generation())) {
    cache_.insert(r.n, r.record, std::move(r.thumbnail));
  }
}

const CachedThumbnail* ThumbnailLoader::cached(int32_t n) {
  PackageStore& s = store_;
  cache_.setGeneration(s.generation());
  takePreloaded();
  const TImageRecord* r = s.picture(n);
  return r != nullptr && inDataBlock(*r, s) ? cache_.find(n, *r) : nullptr;
}

void ThumbnailLoader::preloadAround(int32_t first, int32_t last) {
  PackageStore& s = store_;
  cache_.setGeneration(s.generation());
  if (!preload_) {
    preload_ = std::make_unique<ThumbnailPreload>(threads(), [this](std::span<const uint8_t> bytes) {
      JpegImage jpeg;
      jpeg.loadFromBytes(bytes);
      const QImage source = decode_(jpeg);
      CachedThumbnail made;
      made.fit = FormatujMiniaturki(source, made.ThumbBitmap);
      made.progressive = jpeg.progressive();
      return made;
    });
  }
  takePreloaded();
  // The page after this one first: browsing goes forward more often.
  const int32_t size = last - first + 1;
  std::vector<ThumbnailPreload::Job> jobs;
  const auto queue = [&](int32_t from, int32_t to) {
    for (int32_t n = std::max(from, 1); n <= std::min(to, s.count()); ++n) {
      const TImageRecord& r = *s.picture(n);
      if (!inDataBlock(r, s) || cache_.find(n, r) != nullptr) continue;
      const std::span<const uint8_t> bytes = s.storedBytes(r);
      jobs.push_back(ThumbnailPreload::Job{n, r, std::vector<uint8_t>(bytes.begin(), bytes.end())});
    }
  };
  queue(last + 1, last + size);
  queue(first - size, first - 1);
  preload_->start(cache_.generation(), std::move(jobs));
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

void ThumbnailLoader::loadPage(int32_t first, int32_t last, const CellStep& starting,
                               const CellReady& ready) {
  if (last < first) return;
  PackageStore& s = store_;
  cache_.setGeneration(s.generation());
  if (preload_) {
    preload_->settle(first, last);
    takePreloaded();
  }

  std::vector<TImageRecord> records;
  std::vector<int32_t> misses;
  for (int32_t n = first; n <= last; ++n) {
    const TImageRecord* record = s.picture(n);
    if (record == nullptr) throw std::out_of_range("picture index");
    records.push_back(*record);
    if (cache_.find(n, records.back()) == nullptr || !inDataBlock(records.back(), s)) {
      misses.push_back(n);
    }
  }
  const size_t workerCount = misses.size() >= 2 ? std::min<size_t>(threads(), misses.size()) : 0;
  std::unique_ptr<Workers> workers;
  if (workerCount >= 2) {
    workers = std::make_unique<Workers>(records, first, misses, s, decode_, workerCount);
  }

  // Decodes picture n on this thread. A picture that fails is read once more
  // by the store's LoadImageBitmap, which raises its error and leaves the
  // carried flag as it would.
  const auto decodeHere = [&](int32_t n) {
    const TImageRecord& r = records[static_cast<size_t>(n - first)];
    CachedThumbnail made;
    try {
      JpegImage jpeg;
      jpeg.loadFromBytes(s.storedBytes(r));
      const QImage source = decode_(jpeg);
      made.fit = FormatujMiniaturki(source, made.ThumbBitmap);
      made.progressive = jpeg.progressive();
    } catch (...) {
      s.LoadImageBitmap(r);
      throw;
    }
    cache_.insert(n, r, made);
    return made;
  };
  const auto handOver = [&](int32_t n, const CachedThumbnail& thumbnail) {
    s.setJpegProgressive(thumbnail.progressive);
    ready(n, thumbnail);
  };

  size_t nextMiss = 0;
  for (int32_t n = first; n <= last; ++n) {
    starting(n);
    const TImageRecord& r = records[static_cast<size_t>(n - first)];
    const bool planned = nextMiss < misses.size() && misses[nextMiss] == n;
    if (!planned) {
      if (const CachedThumbnail* hit = cache_.find(n, r)) {
        const CachedThumbnail copy = *hit;
        handOver(n, copy);
      } else {
        handOver(n, decodeHere(n));  // dropped from the cache by this page's own thumbnails
      }
    } else if (!workers) {
      ++nextMiss;
      handOver(n, decodeHere(n));
    } else {
      Decoded d = workers->take(nextMiss++);
      if (!d.ok) {
        handOver(n, decodeHere(n));
      } else {
        cache_.insert(n, r, d.thumbnail);
        handOver(n, d.thumbnail);
      }
    }
  }
}

}  // namespace kadrix
