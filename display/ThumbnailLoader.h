// SPDX-License-Identifier: GPL-3.0-or-later
// ThumbnailLoader: the thumbnails of one page of the strip, taken from the
// cache where it has them and decoded otherwise. It hands over values and
// changes nothing of the store.
//
// Every call takes the cell the thumbnails are made for (a ThumbnailBox; the
// strip's 160 x 120 at ratio 1 unless given); the cache keeps the thumbnails
// of each cell apart.
//
// loadPage(store, first, last, starting, ready) goes through pictures
// first..last of store in order. For each picture n it calls starting(n),
// then ready(result) with n's ThumbnailResult: the thumbnail exactly as
// LoadImageBitmap and FormatujMiniaturki make it from the picture turned
// upright by its EXIF orientation (unchanged, pixel for pixel, when it has
// none), or the error reading or decoding it raised, and the picture's
// progressive flag whenever its JPEG header could be read. The loader raises
// nothing of its own (but std::bad_alloc) and sets nothing in the store: the
// caller carries the flag and decides what an error stops. An exception
// thrown by ready ends the page there. Thumbnails are cached under the
// pictures' keys, so they outlive edits that leave a picture's bytes alone;
// the owner drops the rest (keepOnly) and everything for another package
// (forget). A picture that failed is not cached, so the next page that shows
// it meets its error again.
//
// Each picture of a page is decoded once. The cache's thumbnails are taken
// when the page starts; the stored bytes of the pictures it lacks are copied
// (the workers never read the store) and decoded into thumbnails a band of
// rows at a time (makeThumbnail), several at a time on worker threads when there are two or more of them and
// more than one thread is allowed, each worker with its own JPEG object. The cells are still handed over left
// to right, each as soon as it and every cell before it are ready. A record whose bytes lie outside the data
// block gets the store's EReadError without a decode. The workers are stopped and joined before loadPage
// returns or lets an exception through.
//
// preloadAround(store, first, last) queues the pictures of the page after
// first..last and of the page before it that the cache lacks, to be decoded
// in the background while nothing else runs (ThumbnailPreload); the next
// loadPage takes what they finished, waits for the pictures of its own page
// being decoded at that moment, and drops the rest of the queue.
// cancelPreload() drops the queue at once.
//
// Not thread-safe: one thread (the window's) uses a loader; the store is read
// only during the calls that take it.
#pragma once

// Qt
#include <QImage>

// Standard
#include <cstdint>
#include <functional>
#include <memory>
#include <set>

// Local
#include "display/ThumbnailCache.h"
#include "display/ThumbnailPreload.h"
#include "display/ThumbnailResult.h"

namespace kadrix {

class PackageStore;

class ThumbnailLoader {
 public:
  using Decode = ThumbnailDecode;
  using CellStep = std::function<void(int32_t n)>;
  using CellReady = std::function<void(const ThumbnailResult& result)>;

  explicit ThumbnailLoader(size_t cacheCapacity = ThumbnailCache::kDefaultCapacity);
  ~ThumbnailLoader();
  ThumbnailLoader(const ThumbnailLoader&) = delete;
  ThumbnailLoader& operator=(const ThumbnailLoader&) = delete;

  // first..last must be pictures of store (std::out_of_range otherwise,
  // before anything is handed over); nothing happens when last < first.
  void loadPage(const PackageStore& store, int32_t first, int32_t last, const CellStep& starting,
                const CellReady& ready, const ThumbnailBox& box = {});

  ThumbnailCache& cache() { return cache_; }
  // Drops the thumbnails of pictures whose keys are not in live.
  void keepOnly(const std::set<uint64_t>& live);
  // Another package: the cache emptied (wiped when it was a protected
  // package's) and the preloads under way dropped.
  void forget();

  // Picture n's thumbnail if the cache (or a finished preload) has it, for
  // the package as store holds it now; nullptr otherwise. Decodes nothing.
  const CachedThumbnail* cached(const PackageStore& store, int32_t n, const ThumbnailBox& box = {});

  void preloadAround(const PackageStore& store, int32_t first, int32_t last, const ThumbnailBox& box = {});
  void cancelPreload();
  // Waits until the queued pictures are decoded and puts them in the cache.
  void finishPreload();

  // Decoding threads: 0 (the default) uses every core, 1 decodes on the
  // calling thread only.
  void setThreads(unsigned threads) { threads_ = threads; }
  unsigned threads() const;
  // The decode into a thumbnail (bandDecode unless replaced). It is called
  // from several threads at once; set it before the first page.
  void setDecode(Decode decode) { decode_ = std::move(decode); }

 private:
  void takePreloaded();

  ThumbnailCache cache_;
  unsigned threads_ = 0;
  uint64_t package_ = 0;  // counts forget(): preloads of another package are dropped
  Decode decode_;
  std::unique_ptr<ThumbnailPreload> preload_;  // made with the first preload
};

}  // namespace kadrix
