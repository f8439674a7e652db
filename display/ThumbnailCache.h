// SPDX-License-Identifier: GPL-3.0-or-later
// ThumbnailCache: the thumbnails already made for the open package, in memory
// only (a package may be encrypted, so nothing derived from its pictures is
// ever written to disk).
//
// An entry is one picture's thumbnail as FormatujMiniaturki made it, with its
// fit and its JPEG's progressive flag, filed under the picture's number and valid only for the record's
// Offset and Size and for the store generation it was made in: setGeneration
// with another value empties the cache, so every change of the package drops
// every thumbnail. At most capacity() entries are kept; inserting past that
// drops the least recently used one. Not thread-safe: one thread uses it.
#pragma once

// Qt
#include <QImage>

// Standard
#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>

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
  // 200 thumbnails of at most 160 x 120 x 3 bytes: about 11.5 MB, forty pages.
  static constexpr size_t kDefaultCapacity = 200;

  explicit ThumbnailCache(size_t capacity = kDefaultCapacity);

  // Empties the cache when generation differs from the one it holds.
  void setGeneration(uint64_t generation);
  uint64_t generation() const { return generation_; }

  // The thumbnail of picture index as record describes it, or nullptr; a hit
  // becomes the most recently used entry. The pointer is valid until the next
  // change of the cache.
  const CachedThumbnail* find(int32_t index, const TImageRecord& record);
  // Files thumbnail under index and record, replacing any entry of index.
  void insert(int32_t index, const TImageRecord& record, CachedThumbnail thumbnail);
  void clear();

  size_t size() const { return entries_.size(); }
  size_t capacity() const { return capacity_; }

 private:
  struct Entry {
    int32_t index;
    int32_t offset;
    int32_t size;
    CachedThumbnail thumbnail;
  };

  size_t capacity_;
  uint64_t generation_ = 0;
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<int32_t, std::list<Entry>::iterator> byIndex_;
};

}  // namespace kadrix
