// ThumbnailLoader: the thumbnails of one page of the strip, taken from the
// cache where it has them and decoded otherwise.
//
// loadPage(first, last, starting, ready) goes through pictures first..last of
// the store in order. For each picture n it calls starting(n), then ready(n,
// thumbnail) with n's thumbnail exactly as LoadImageBitmap and
// FormatujMiniaturki make it from the picture turned upright by its EXIF
// orientation (unchanged, pixel for pixel, when it has none). The cache is
// emptied first whenever the store's generation changed since the last page.
//
// Pictures missing from the cache are decoded at full size, several at a time
// on worker threads when there are two or more of them and more than one
// thread is allowed; each worker has its own JPEG object and reads the data
// block without moving its position. The cells are still handed over left to
// right, each as soon as it and every cell before it are ready.
//
// The store is only read, but for the one state it carries from command to
// command: after each picture its progressive flag is that picture's, as
// the store's own LoadImageBitmap leaves it.
//
// A picture that cannot be read or decoded is loaded once more on the calling
// thread by the store's LoadImageBitmap: the error raised and the carried flag
// are that function's. The error propagates with the cells before it handed
// over and nothing cached for it; the workers are stopped and joined.
//
// preloadAround(first, last) queues the pictures of the page after first..last
// and of the page before it that the cache lacks, to be decoded in the
// background while nothing else runs (ThumbnailPreload); the next loadPage
// takes what they finished, waits for the pictures of its own page being
// decoded at that moment, and drops the rest of the queue. cancelPreload()
// drops the queue at once.
#pragma once

// Qt
#include <QImage>

// Standard
#include <cstdint>
#include <functional>
#include <memory>

// Local
#include "display/ThumbnailCache.h"
#include "display/ThumbnailPreload.h"

namespace kadrix {

class JpegImage;
class PackageStore;

class ThumbnailLoader {
 public:
  using Decode = std::function<QImage(const JpegImage&)>;
  using CellStep = std::function<void(int32_t n)>;
  using CellReady = std::function<void(int32_t n, const CachedThumbnail& thumbnail)>;

  explicit ThumbnailLoader(PackageStore& store, size_t cacheCapacity = ThumbnailCache::kDefaultCapacity);
  ~ThumbnailLoader();

  void loadPage(int32_t first, int32_t last, const CellStep& starting, const CellReady& ready);

  ThumbnailCache& cache() { return cache_; }

  // Picture n's thumbnail if the cache (or a finished preload) has it, for
  // the package as it is now; nullptr otherwise. Decodes nothing.
  const CachedThumbnail* cached(int32_t n);

  void preloadAround(int32_t first, int32_t last);
  void cancelPreload();
  // Waits until the queued pictures are decoded and puts them in the cache.
  void finishPreload();

  // Decoding threads: 0 (the default) uses every core, 1 decodes on the
  // calling thread only.
  void setThreads(unsigned threads) { threads_ = threads; }
  unsigned threads() const;
  // The full-size decode, upright (JpegImage::decodeUpright unless
  // replaced). It is called from several threads at once; set it before the
  // first page.
  void setDecode(Decode decode) { decode_ = std::move(decode); }

 private:
  PackageStore& store_;
  ThumbnailCache cache_;
  void takePreloaded();

  unsigned threads_ = 0;
  Decode decode_;
  std::unique_ptr<ThumbnailPreload> preload_;  // made with the first preload
};

}  // namespace kadrix
