// ThumbnailLoader: the thumbnails of one page of the strip, taken from the
// cache where it has them and decoded otherwise.
//
// loadPage(first, last, starting, ready) goes through pictures first..last of
// the store in order. For each picture n it calls starting(n), puts n's
// thumbnail into the store's ThumbBitmap and ThumbWidth, ThumbHeight,
// ThumbOffsetX, ThumbOffsetY exactly as LoadImageBitmap and
// FormatujMiniaturki make them from the picture turned upright by its EXIF
// orientation (unchanged, pixel for pixel, when it has none), and calls
// ready(n). The cache is emptied first whenever the store's generation
// changed since the last page.
//
// Pictures missing from the cache are decoded at full size, several at a time
// on worker threads when there are two or more of them and more than one
// thread is allowed; each worker has its own JpegImage and reads the data
// block without moving its position. The cells are still handed over left to
// right, each as soon as it and every cell before it are ready.
//
// Afterwards the store's JpegImage (bytes, header, progressive flag, decode
// warnings) and PackageData's position are what LoadImageBitmap of the page's
// last picture leaves, and SourceBitmap holds that picture's full-size decode,
// upright, when it was decoded for this page. A last picture found in the
// cache leaves SourceBitmap as it was; every reader of SourceBitmap decodes
// into it first.
//
// A picture that cannot be read or decoded is loaded once more on the calling
// thread with the store's own objects, after the store was brought to the
// state the picture before it leaves: the error raised and what stays in the
// store are LoadImageBitmap's. The error propagates with the cells before it
// handed over and nothing cached for it; the workers are stopped and joined.
#pragma once

// Qt
#include <QImage>

// Standard
#include <cstdint>
#include <functional>

// Local
#include "display/ThumbnailCache.h"

namespace kadrix {

class JpegImage;
class PackageStore;

class ThumbnailLoader {
 public:
  using Decode = std::function<QImage(const JpegImage&)>;
  using CellStep = std::function<void(int32_t n)>;

  explicit ThumbnailLoader(PackageStore& store, size_t cacheCapacity = ThumbnailCache::kDefaultCapacity);

  void loadPage(int32_t first, int32_t last, const CellStep& starting, const CellStep& ready);

  ThumbnailCache& cache() { return cache_; }

  // Decoding threads: 0 (the default) uses every core, 1 decodes on the
  // calling thread only.
  void setThreads(unsigned threads) { threads_ = threads; }
  unsigned threads() const;
  // The full-size decode (JpegImage::decode unless replaced), before it is
  // turned upright. It is called from several threads at once.
  void setDecode(Decode decode) { decode_ = std::move(decode); }

 private:
  PackageStore& store_;
  ThumbnailCache cache_;
  unsigned threads_ = 0;
  Decode decode_;
};

}  // namespace kadrix
