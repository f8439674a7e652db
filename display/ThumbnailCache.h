// SPDX-License-Identifier: GPL-3.0-or-later
// ThumbnailCache: the thumbnails already made for the open package, in memory
// only (a package may be encrypted, so nothing derived from its pictures is
// ever written to disk).
//
// An entry is one picture's thumbnail as it was made for one cell (a
// ThumbnailBox: its size, device pixel ratio and kind, so the strip's exact
// thumbnails and the grid's scaled ones never stand for each other), with
// its fit and its JPEG's progressive flag, filed under the picture's number
// and the box and valid only for the record's Offset and Size and for the
// store generation it was made in: setGeneration with another value empties the
// cache, so every change of the package drops every thumbnail. At most
// capacity() entries of at most byteBudget() bytes of bitmaps together are
// kept; inserting past either drops the least recently used ones (the entry
// inserted stays, however large). Not thread-safe: one thread uses it.
#pragma once

// Qt
#include <QImage>

// Standard
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <utility>

// Local
#include "display/Thumbnails.h"
#include "store/TImageRecord.h"

namespace kadrix {

struct CachedThumbnail {
  QImage ThumbBitmap;
  ThumbnailFit fit;
  bool progressive = false;  // the picture's JPEG has more than one scan
};

class ThumbnailCache {
 public:
  // The strip's 160 x 120 thumbnails take at most 57,600 bytes each: a
  // thousand of them fit the budget of 96 MiB; a grid of small thumbnails on
  // a large screen shows a few hundred at once, with the screens before and
  // after it preloaded.
  static constexpr size_t kDefaultCapacity = 2000;
  static constexpr size_t kDefaultByteBudget = size_t{96} << 20;

  explicit ThumbnailCache(size_t capacity = kDefaultCapacity, size_t byteBudget = kDefaultByteBudget);
  ~ThumbnailCache();
  ThumbnailCache(const ThumbnailCache&) = delete;
  ThumbnailCache& operator=(const ThumbnailCache&) = delete;

  // Empties the cache when generation differs from the one it holds.
  // sensitive: the thumbnails of this generation are a protected package's;
  // a sensitive cache is wiped (see wipe) rather than emptied when the
  // generation changes and when the cache goes.
  void setGeneration(uint64_t generation, bool sensitive = false);
  uint64_t generation() const { return generation_; }

  // The thumbnail of picture index as record describes it, or nullptr; a hit
  // becomes the most recently used entry. The pointer is valid until the next
  // change of the cache.
  const CachedThumbnail* find(int32_t index, const TImageRecord& record, const ThumbnailBox& box = {});
  // Files thumbnail under index, box and record, replacing any entry of
  // index and box.
  void insert(int32_t index, const TImageRecord& record, CachedThumbnail thumbnail,
              const ThumbnailBox& box = {});
  void clear();
  // Empties the cache, overwriting every bitmap no view holds any more
  // (wipeImage): for a protected package closed or replaced.
  void wipe();

  size_t size() const { return entries_.size(); }
  size_t capacity() const { return capacity_; }
  size_t byteBudget() const { return byteBudget_; }
  // The bytes of the bitmaps kept.
  size_t bytes() const { return bytes_; }

 private:
  using Key = std::pair<int32_t, ThumbnailBox>;
  struct Entry {
    Key key;
    int32_t offset;
    int32_t size;
    CachedThumbnail thumbnail;
  };

  void erase(std::list<Entry>::iterator entry);

  size_t capacity_;
  size_t byteBudget_;
  size_t bytes_ = 0;
  uint64_t generation_ = 0;
  bool sensitive_ = false;
  std::list<Entry> entries_;  // most recently used first
  std::map<Key, std::list<Entry>::iterator> byKey_;
};

}  // namespace kadrix
