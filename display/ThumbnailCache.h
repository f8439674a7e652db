// SPDX-License-Identifier: GPL-3.0-or-later
// ThumbnailCache: the thumbnails already made for the open package, in memory
// only (a package may be encrypted, so nothing derived from its pictures is
// ever written to disk).
//
// An entry is one picture's thumbnail as it was made for one cell (a
// ThumbnailBox: its size, device pixel ratio and kind, so the strip's exact
// thumbnails and the grid's scaled ones never stand for each other), with
// its fit and its JPEG's progressive flag, filed under the picture's key
// (PackageStore::pictureKey: the same while its bytes stay, wherever the
// picture moves) and the box. Whoever knows the package drops what no
// picture has any more (keepOnly) and everything when the package goes
// (forget). At most
// capacity() entries of at most byteBudget() bytes of bitmaps together are
// kept; inserting past either drops the least recently used ones (the entry
// inserted stays, however large). Not thread-safe: one thread uses it.
#pragma once

// Qt
#include <QImage>

// Standard
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <utility>

// Local
#include "display/Thumbnails.h"

namespace kadrix {

struct CachedThumbnail {
  QImage ThumbBitmap;
  ThumbnailFit fit;
  bool progressive = false;  // the picture's JPEG has more than one scan
};

class ThumbnailCache {
 public:
  // The strip's 160 x 120 thumbnails take at most 57,600 bytes each: some
  // 1,150 of them fit the budget of 64 MiB; a grid of small thumbnails on a
  // large screen shows a few hundred at once, with the screens before and
  // after it preloaded. The budget, not the package, bounds the memory the
  // thumbnails take: a package of twice the pictures costs no more once
  // they have been scrolled through.
  static constexpr size_t kDefaultCapacity = 2000;
  static constexpr size_t kDefaultByteBudget = size_t{64} << 20;

  explicit ThumbnailCache(size_t capacity = kDefaultCapacity, size_t byteBudget = kDefaultByteBudget);
  ~ThumbnailCache();
  ThumbnailCache(const ThumbnailCache&) = delete;
  ThumbnailCache& operator=(const ThumbnailCache&) = delete;

  // The thumbnails held are a protected package's: from now until forget(),
  // whatever the cache drops is wiped (see wipe) rather than let go, and so
  // is everything when the cache goes.
  void setSensitive(bool sensitive) { sensitive_ = sensitive_ || sensitive; }
  bool sensitive() const { return sensitive_; }

  // The thumbnail of the picture of key, or nullptr; a hit becomes the most
  // recently used entry. The pointer is valid until the next change of the
  // cache.
  const CachedThumbnail* find(uint64_t key, const ThumbnailBox& box = {});
  // Files thumbnail under key and box, replacing any entry of both.
  void insert(uint64_t key, CachedThumbnail thumbnail, const ThumbnailBox& box = {});
  // Drops the entries whose key live refuses (pictures gone or replaced).
  void keepOnly(const std::function<bool(uint64_t key)>& live);
  // Another package: empties the cache (wiped when it was sensitive) and it
  // is no longer sensitive.
  void forget();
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
  using Key = std::pair<uint64_t, ThumbnailBox>;
  struct Entry {
    Key key;
    CachedThumbnail thumbnail;
  };

  void erase(std::list<Entry>::iterator entry);

  size_t capacity_;
  size_t byteBudget_;
  size_t bytes_ = 0;
  bool sensitive_ = false;
  std::list<Entry> entries_;  // most recently used first
  std::map<Key, std::list<Entry>::iterator> byKey_;
};

}  // namespace kadrix
