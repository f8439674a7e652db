// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/ThumbnailCache.h"

// Standard
#include <utility>

namespace kadrix {

ThumbnailCache::ThumbnailCache(size_t capacity) : capacity_(capacity) {}

void ThumbnailCache::setGeneration(uint64_t generation) {
  if (generation == generation_) return;
  clear();
  generation_ = generation;
}

const CachedThumbnail* ThumbnailCache::find(int32_t index, const TImageRecord& record) {
  const auto it = byIndex_.find(index);
  if (it == byIndex_.end()) return nullptr;
  const Entry& entry = *it->second;
  if (entry.offset != record.Offset || entry.size != record.Size) return nullptr;
  entries_.splice(entries_.begin(), entries_, it->second);
  return &entries_.front().thumbnail;
}

void ThumbnailCache::insert(int32_t index, const TImageRecord& record, CachedThumbnail thumbnail) {
  if (capacity_ == 0) return;
  if (const auto it = byIndex_.find(index); it != byIndex_.end()) {
    entries_.erase(it->second);
    byIndex_.erase(it);
  }
  while (entries_.size() >= capacity_) {
    byIndex_.erase(entries_.back().index);
    entries_.pop_back();
  }
  entries_.push_front(Entry{index, record.Offset, record.Size, std::move(thumbnail)});
  byIndex_[index] = entries_.begin();
}

void ThumbnailCache::clear() {
  entries_.clear();
  byIndex_.clear();
}

}  // namespace kadrix
