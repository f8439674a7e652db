#include "display/ThumbnailLoader.h"

// Standard
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <utility>
#include <vector>

// Local
#include "platform/Exceptions.h"
#include "platform/ExifOrientation.h"
#include "platform/JpegImage.h"
#include "store/PackageStore.h"

namespace kadrix {

namespace {

bool inDataBlock(const TImageRecord& r, const MemoryStream& data) {
  return r.Offset >= 0 && r.Size >= 0 && int64_t{r.Offset} + r.Size <= data.size();
}

std::span<const uint8_t> bytesOf(const TImageRecord& r, const MemoryStream& data) {
  return std::span<const uint8_t>(data.data() + r.Offset, static_cast<size_t>(r.Size));
}

void applyThumbnail(PackageStore& s, const CachedThumbnail& t) {
  s.ThumbBitmap = t.ThumbBitmap;
  s.ThumbWidth = t.fit.ThumbWidth;
  s.ThumbHeight = t.fit.ThumbHeight;
  s.ThumbOffsetX = t.fit.ThumbOffsetX;
  s.ThumbOffsetY = t.fit.ThumbOffsetY;
}

// One picture decoded by a worker.
struct Decoded {
  bool done = false;
  bool ok = false;
  JpegImage jpeg;
  QImage source;  // kept for the page's last picture only
  CachedThumbnail thumbnail;
};

// Worker threads taking the missing pictures in order; stopped and joined
// when it goes out of scope, however the page ends.
class Workers {
 public:
  Workers(const std::vector<TImageRecord>& records, int32_t first, int32_t last,
          const std::vector<int32_t>& misses, const MemoryStream& data, const ThumbnailLoader::Decode& decode,
          size_t count)
      : records_(records),
        first_(first),
        last_(last),
        misses_(misses),
        data_(data),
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
        if (inDataBlock(r, data_)) {
          result.jpeg.loadFromBytes(bytesOf(r, data_));
          QImage source = orientUpright(decode_(result.jpeg), result.jpeg.orientation());
          result.thumbnail.fit = FormatujMiniaturki(source, result.thumbnail.ThumbBitmap);
          if (n == last_) result.source = std::move(source);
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
  const int32_t last_;
  const std::vector<int32_t>& misses_;
  const MemoryStream& data_;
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
    : store_(store), cache_(cacheCapacity), decode_([](const JpegImage& jpeg) { return jpeg.decode(); }) {}

unsigned ThumbnailLoader::threads() const {
  return threads_ != 0 ? threads_ : std::max(1u, std::thread::hardware_concurrency());
}

void ThumbnailLoader::loadPage(int32_t first, int32_t last, const CellStep& starting, const CellStep& ready) {
  if (last < first) return;
  PackageStore& s = store_;
  cache_.setGeneration(s.generation());

  std::vector<TImageRecord> records;
  std::vector<int32_t> misses;
  for (int32_t n = first; n <= last; ++n) {
    records.push_back(s.ImageTable.at(static_cast<size_t>(n)));
    if (cache_.find(n, records.back()) == nullptr || !inDataBlock(records.back(), s.PackageData)) {
      misses.push_back(n);
    }
  }
  const size_t workerCount = misses.size() >= 2 ? std::min<size_t>(threads(), misses.size()) : 0;
  std::unique_ptr<Workers> workers;
  if (workerCount >= 2) {
    workers = std::make_unique<Workers>(records, first, last, misses, s.PackageData, decode_, workerCount);
  }

  // The cached picture whose bytes the store's JpegImage is still to take,
  // as LoadImageBitmap would have left them; 0 for none.
  int32_t pendingHit = 0;
  const auto settleJpeg = [&] {
    if (pendingHit == 0) return;
    s.JpegImage.loadFromBytes(bytesOf(records[static_cast<size_t>(pendingHit - first)], s.PackageData));
    pendingHit = 0;
  };
  // LoadImageBitmap and FormatujMiniaturki with the store's own objects.
  const auto decodeHere = [&](int32_t n) {
    settleJpeg();
    const TImageRecord& r = records[static_cast<size_t>(n - first)];
    if (!inDataBlock(r, s.PackageData)) throw EReadError();
    s.PackageData.seek(int64_t{r.Offset} + r.Size);
    s.JpegImage.loadFromBytes(bytesOf(r, s.PackageData));
    s.SourceBitmap = orientUpright(decode_(s.JpegImage), s.JpegImage.orientation());
    CachedThumbnail made;
    made.fit = FormatujMiniaturki(s.SourceBitmap, made.ThumbBitmap);
    applyThumbnail(s, made);
    cache_.insert(n, r, std::move(made));
  };

  size_t nextMiss = 0;
  for (int32_t n = first; n <= last; ++n) {
    starting(n);
    const TImageRecord& r = records[static_cast<size_t>(n - first)];
    const bool planned = nextMiss < misses.size() && misses[nextMiss] == n;
    if (!planned) {
      if (const CachedThumbnail* hit = cache_.find(n, r)) {
        applyThumbnail(s, *hit);
        pendingHit = n;
      } else {
        decodeHere(n);  // dropped from the cache by this page's own thumbnails
      }
    } else if (!workers) {
      ++nextMiss;
      decodeHere(n);
    } else {
      Decoded d = workers->take(nextMiss++);
      if (!d.ok) {
        decodeHere(n);
      } else {
        pendingHit = 0;
        s.JpegImage = std::move(d.jpeg);
        if (!d.source.isNull()) s.SourceBitmap = std::move(d.source);
        applyThumbnail(s, d.thumbnail);
        cache_.insert(n, r, std::move(d.thumbnail));
      }
    }
    ready(n);
  }
  settleJpeg();
  const TImageRecord& lastRecord = records.back();
  s.PackageData.seek(int64_t{lastRecord.Offset} + lastRecord.Size);
}

}  // namespace kadrix
