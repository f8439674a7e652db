// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/MemoryStream.h"

#include "platform/Exceptions.h"

#include <sys/mman.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace kadrix {

namespace {

// 2 MiB, the alignment and the rounding unit of every mapped block.
constexpr int64_t kHugePage = int64_t{2} << 20;

int64_t roundUp(int64_t n, int64_t unit) { return (n + unit - 1) / unit * unit; }

int64_t pageSize() {
  // Asked of the system once, on first use.
  static const int64_t size = ::sysconf(_SC_PAGESIZE);
  return size;
}

// An anonymous mapping of size bytes (a multiple of kHugePage) starting on a
// huge-page boundary, offered huge pages where the system has them. Null when
// the system refuses the memory.
uint8_t* mapAligned(int64_t size) {
  // One extra huge page is mapped so an aligned run of size bytes fits inside. The unused head and
  // tail are then unmapped: with size 4 MiB and start 1 MiB past a boundary, 1 MiB goes from each
  // end.
  const size_t span = static_cast<size_t>(size + kHugePage);
  void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  auto* start = static_cast<uint8_t*>(raw);
  auto* aligned = reinterpret_cast<uint8_t*>(roundUp(reinterpret_cast<intptr_t>(start), kHugePage));
  if (aligned > start) ::munmap(start, static_cast<size_t>(aligned - start));
  uint8_t* end = start + span;
  if (end > aligned + size) ::munmap(aligned + size, static_cast<size_t>(end - (aligned + size)));
  ::madvise(aligned, static_cast<size_t>(size), MADV_HUGEPAGE);  // a hint; refused where not offered
  return aligned;
}

}  // namespace

// Writing at position 0 copies the bytes in, and the rewind lets reading start at the front.
MemoryStream::MemoryStream(std::span<const uint8_t> bytes) {
  write(bytes.data(), static_cast<int64_t>(bytes.size()));
  position_ = 0;
}

MemoryStream::~MemoryStream() { release(); }

// Frees the block the way it was obtained; free on a null block does nothing. Size, capacity and
// position are left for the caller to reset.
void MemoryStream::release() noexcept {
  if (mapped_) {
    ::munmap(block_, static_cast<size_t>(blockSize_));
  } else {
    std::free(block_);
  }
  block_ = data_ = nullptr;
  blockSize_ = 0;
  mapped_ = false;
}

void MemoryStream::clear() {
  release();
  size_ = capacity_ = position_ = 0;
}

void MemoryStream::wipe() noexcept {
  // A mapped block's pages go back to the system when it is unmapped, which
  // hands them to no one before it clears them; a block from malloc stays
  // in the process's heap and is overwritten first.
  if (block_ != nullptr && !mapped_) ::explicit_bzero(block_, static_cast<size_t>(blockSize_));
  release();
  size_ = capacity_ = position_ = 0;
}

void MemoryStream::swap(MemoryStream& other) noexcept {
  std::swap(block_, other.block_);
  std::swap(blockSize_, other.blockSize_);
  std::swap(mapped_, other.mapped_);
  std::swap(data_, other.data_);
  std::swap(size_, other.size_);
  std::swap(capacity_, other.capacity_);
  std::swap(position_, other.position_);
}

// The stream's offset into its block, left by dropFront, is read before block_ changes and kept in
// the new block; capacity counts from data_, not from the block start.
void MemoryStream::moveTo(uint8_t* block, int64_t blockSize, bool mapped) noexcept {
  const int64_t front = data_ - block_;
  block_ = block;
  blockSize_ = blockSize;
  mapped_ = mapped;
  data_ = block_ + front;
  capacity_ = blockSize_ - front;
}

// n counts from data_; bytes in front of the stream are added to give the block's size. The
// generous target is tried first and the bare need second. Example: capacity 1000, n 1100, front 0
// gives 1500, then 1100.
void MemoryStream::ensureCapacity(int64_t n) {
  if (n <= capacity_) return;
  const int64_t front = data_ - block_;
  // Grow by half again, so appending in small pieces stays linear.
  int64_t target = std::max<int64_t>(n, capacity_ + capacity_ / 2);
  target = std::max<int64_t>(target, 256) + front;
  const int64_t needed = n + front;

  if (mapped_) {
    // The system moves the pages, not the bytes.
    for (const int64_t want : {roundUp(target, kHugePage), roundUp(needed, kHugePage)}) {
      void* grown =
          ::mremap(block_, static_cast<size_t>(blockSize_), static_cast<size_t>(want), MREMAP_MAYMOVE);
      if (grown == MAP_FAILED) continue;
      ::madvise(grown, static_cast<size_t>(want), MADV_HUGEPAGE);
      moveTo(static_cast<uint8_t*>(grown), want, true);
      return;
    }
    throw std::bad_alloc();
  }
  // Once a target reaches kLargeBlock, the bytes are placed at the same front offset in the new
  // mapping, so data_ keeps its place relative to the block.
  if (target >= kLargeBlock) {
    // From here on the block is a mapping; what malloc held is copied once.
    for (const int64_t want : {roundUp(target, kHugePage), roundUp(needed, kHugePage)}) {
      uint8_t* block = mapAligned(want);
      if (block == nullptr) continue;
      if (size_ > 0) std::memcpy(block + front, data_, static_cast<size_t>(size_));
      std::free(block_);
      moveTo(block, want, true);
      return;
    }
    throw std::bad_alloc();
  }
  // A failed realloc leaves the old block valid, so a throw leaves the stream unchanged.
  for (const int64_t want : {target, needed}) {
    void* grown = std::realloc(block_, static_cast<size_t>(want));
    if (grown == nullptr) continue;
    moveTo(static_cast<uint8_t*>(grown), want, false);
    return;
  }
  throw std::bad_alloc();
}

void MemoryStream::reserve(int64_t n) { ensureCapacity(n); }

void MemoryStream::readFrom(Stream& src, int64_t n) {
  if (n <= 0) return;
  const int64_t end = position_ + n;
  ensureCapacity(end);
  // A gap left by seeking past the end reads as zeros; size_ grows only after the read has
  // succeeded.
  if (position_ > size_) std::memset(data_ + size_, 0, static_cast<size_t>(position_ - size_));
  if (src.read(data_ + position_, n) != n) throw EReadError();
  position_ = end;
  size_ = std::max(size_, end);
}

// Appends at the end of the stream, wherever the position is.
uint8_t* MemoryStream::extend(int64_t n) {
  n = std::max<int64_t>(n, 0);
  ensureCapacity(size_ + n);
  uint8_t* start = data_ + size_;
  size_ += n;
  return start;
}

void MemoryStream::dropFront(int64_t n) {
  n = std::clamp<int64_t>(n, 0, size_);
  data_ += n;
  size_ -= n;
  capacity_ -= n;
  position_ = std::max<int64_t>(position_ - n, 0);
}

// Fails when the block holds fewer than n bytes before data_.
bool MemoryStream::reclaimFront(int64_t n) {
  if (n < 0 || data_ - block_ < n) return false;
  data_ -= n;
  size_ += n;
  capacity_ += n;
  position_ += n;
  return true;
}

void MemoryStream::extendFront(int64_t n) {
  if (n <= 0 || reclaimFront(n)) return;
  const int64_t front = data_ - block_;
  if (mapped_) {
    // A new mapping with the room in front, whole huge pages of it, takes
    // the old one's pages at its end.
    const int64_t shift = roundUp(n - front, kHugePage);
    uint8_t* block = mapAligned(blockSize_ + shift);
    if (block == nullptr) throw std::bad_alloc();
    // MREMAP_FIXED moves the old pages over the tail of the new mapping, replacing the pages
    // there.
    if (::mremap(block_, static_cast<size_t>(blockSize_), static_cast<size_t>(blockSize_),
                 MREMAP_MAYMOVE | MREMAP_FIXED, block + shift) == MAP_FAILED) {
      ::munmap(block, static_cast<size_t>(blockSize_ + shift));
      throw std::bad_alloc();
    }
    block_ = block;
    blockSize_ += shift;
    data_ = block_ + shift + front;
    reclaimFront(n);
    return;
  }
  // setSize clamps the position, so it is saved here. Example: size 10, front 2, n 4: setSize
  // makes 12 bytes, reclaiming 2 puts data_ at the block start with 14 bytes, and the original 10
  // are moved from offset 2 to offset 4.
  const int64_t size = size_;
  const int64_t position = position_;
  setSize(size + n - front);
  reclaimFront(front);
  std::memmove(data_ + n, data_ + front, static_cast<size_t>(size));
  position_ = position + n;
}

void MemoryStream::releaseFront(int64_t n) {
  if (!mapped_ || n <= 0) return;
  // Counted from the block start and rounded down to whole pages; released pages of this private
  // anonymous mapping read back as zeros.
  const int64_t end = std::min<int64_t>(data_ - block_ + n, blockSize_) / pageSize() * pageSize();
  if (end > 0) ::madvise(block_, static_cast<size_t>(end), MADV_DONTNEED);
}

// Seeking past the end is allowed; the next write or readFrom fills the gap with zeros.
void MemoryStream::seek(int64_t pos) { position_ = std::max<int64_t>(pos, 0); }

int64_t MemoryStream::read(void* buffer, int64_t n) {
  if (n <= 0 || position_ >= size_) return 0;
  const int64_t count = std::min(n, size_ - position_);
  std::memcpy(buffer, data_ + position_, static_cast<size_t>(count));
  position_ += count;
  return count;
}

void MemoryStream::write(const void* buffer, int64_t n) {
  if (n <= 0) return;
  const int64_t end = position_ + n;
  ensureCapacity(end);
  if (position_ > size_) std::memset(data_ + size_, 0, static_cast<size_t>(position_ - size_));
  // memmove, since buffer may point into this stream's own bytes.
  std::memmove(data_ + position_, buffer, static_cast<size_t>(n));
  position_ = end;
  size_ = std::max(size_, end);
}

// Shrinking keeps the memory; growing fills the new bytes with zeros.
void MemoryStream::setSize(int64_t newSize) {
  if (newSize < 0) throw EWriteError({}, EINVAL);
  if (newSize > size_) {
    ensureCapacity(newSize);
    std::memset(data_ + size_, 0, static_cast<size_t>(newSize - size_));
  }
  size_ = newSize;
  position_ = std::min(position_, size_);
}

}  // namespace kadrix
