// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/ThumbnailCache.h"

// Local
#include "display/ImageWipe.h"

// Standard
#include <iterator>
#include <utility>

namespace kadrix {

ThumbnailCache::ThumbnailCache(size_t capacity, size_t byteBudget)
    : capacity_(capacity), byteBudget_(byteBudget) {}

// Only a protected package's thumbnails are overwritten; others just go with the members.
ThumbnailCache::~ThumbnailCache() {
  if (sensitive_) wipe();
}

void ThumbnailCache::forget() {
  // Wiped when they were a protected package's, whatever comes next.
  if (sensitive_) {
    wipe();
  } else {
    clear();
  }
  sensitive_ = false;
}

void ThumbnailCache::keepOnly(const std::function<bool(uint64_t key)>& live) {
  for (auto entry = entries_.begin(); entry != entries_.end();) {
    // The next entry is taken first, as erase invalidates entry.
    const auto next = std::next(entry);
    if (!live(entry->key.first)) {
      if (sensitive_) wipeImage(entry->thumbnail.ThumbBitmap);
      erase(entry);
    }
    entry = next;
  }
}

const CachedThumbnail* ThumbnailCache::find(uint64_t key, const ThumbnailBox& box) {
  const auto it = byKey_.find(Key{key, box});
  if (it == byKey_.end()) return nullptr;
  // Splicing moves the entry to the front, the most recently used end, without invalidating the
  // iterators byKey_ holds.
  entries_.splice(entries_.begin(), entries_, it->second);
  return &entries_.front().thumbnail;
}

void ThumbnailCache::erase(std::list<Entry>::iterator entry) {
  bytes_ -= static_cast<size_t>(entry->thumbnail.ThumbBitmap.sizeInBytes());
  byKey_.erase(entry->key);
  entries_.erase(entry);
}

void ThumbnailCache::insert(uint64_t picture, CachedThumbnail thumbnail, const ThumbnailBox& box) {
  // A capacity of 0 keeps nothing.
  if (capacity_ == 0) return;
  const Key key{picture, box};
  if (const auto it = byKey_.find(key); it != byKey_.end()) erase(it->second);
  const auto added = static_cast<size_t>(thumbnail.ThumbBitmap.sizeInBytes());
  // Evicts from the back, the least recently used, until both the count and the bytes fit; once
  // the list is empty the loop stops, so a thumbnail larger than the whole budget is still stored
  // alone.
  while (!entries_.empty() && (entries_.size() >= capacity_ || bytes_ + added > byteBudget_)) {
    erase(std::prev(entries_.end()));
  }
  entries_.push_front(Entry{key, std::move(thumbnail)});
  byKey_[key] = entries_.begin();
  bytes_ += added;
}

void ThumbnailCache::wipe() {
  // Every bitmap is overwritten before clear() releases them.
  for (Entry& entry : entries_) wipeImage(entry.thumbnail.ThumbBitmap);
  clear();
}

void ThumbnailCache::clear() {
  entries_.clear();
  byKey_.clear();
  bytes_ = 0;
}

}  // namespace kadrix
