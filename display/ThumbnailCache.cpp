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

ThumbnailCache::~ThumbnailCache() {
  if (sensitive_) wipe();
}

void ThumbnailCache::setGeneration(uint64_t generation, bool sensitive) {
  if (generation != generation_) {
    // The thumbnails held are wiped when they were a protected package's,
    // whatever the new generation is.
    if (sensitive_) {
      wipe();
    } else {
      clear();
    }
    generation_ = generation;
    sensitive_ = sensitive;
  } else {
    sensitive_ = sensitive_ || sensitive;
  }
}

const CachedThumbnail* ThumbnailCache::find(int32_t index, const TImageRecord& record,
                                            const ThumbnailBox& box) {
  const auto it = byKey_.find(Key{index, box});
  if (it == byKey_.end()) return nullptr;
  const Entry& entry = *it->second;
  if (entry.offset != record.Offset || entry.size != record.Size) return nullptr;
  entries_.splice(entries_.begin(), entries_, it->second);
  return &entries_.front().thumbnail;
}

void ThumbnailCache::erase(std::list<Entry>::iterator entry) {
  bytes_ -= static_cast<size_t>(entry->thumbnail.ThumbBitmap.sizeInBytes());
  byKey_.erase(entry->key);
  entries_.erase(entry);
}

void ThumbnailCache::insert(int32_t index, const TImageRecord& record, CachedThumbnail thumbnail,
                            const ThumbnailBox& box) {
  if (capacity_ == 0) return;
  const Key key{index, box};
  if (const auto it = byKey_.find(key); it != byKey_.end()) erase(it->second);
  const auto added = static_cast<size_t>(thumbnail.ThumbBitmap.sizeInBytes());
  while (!entries_.empty() && (entries_.size() >= capacity_ || bytes_ + added > byteBudget_)) {
    erase(std::prev(entries_.end()));
  }
  entries_.push_front(Entry{key, record.Offset, record.Size, std::move(thumbnail)});
  byKey_[key] = entries_.begin();
  bytes_ += added;
}

void ThumbnailCache::wipe() {
  for (Entry& entry : entries_) wipeImage(entry.thumbnail.ThumbBitmap);
  clear();
}

void ThumbnailCache::clear() {
  entries_.clear();
  byKey_.clear();
  bytes_ = 0;
}

}  // namespace kadrix
