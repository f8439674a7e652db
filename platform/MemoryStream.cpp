#include "platform/MemoryStream.h"

#include "platform/Exceptions.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace kadrix {

MemoryStream::MemoryStream(std::span<const uint8_t> bytes) {
  write(bytes.data(), static_cast<int64_t>(bytes.size()));
  position_ = 0;
}

MemoryStream::~MemoryStream() { std::free(data_); }

void MemoryStream::clear() {
  std::free(data_);
  data_ = nullptr;
  size_ = capacity_ = position_ = 0;
}

void MemoryStream::swap(MemoryStream& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(size_, other.size_);
  std::swap(capacity_, other.capacity_);
  std::swap(position_, other.position_);
}

void MemoryStream::ensureCapacity(int64_t n) {
  if (n <= capacity_) return;
  // Grow by half again, so appending in small pieces stays linear.
  int64_t target = std::max<int64_t>(n, capacity_ + capacity_ / 2);
  target = std::max<int64_t>(target, 256);
  void* grown = std::realloc(data_, static_cast<size_t>(target));
  if (!grown) {
    grown = std::realloc(data_, static_cast<size_t>(n));
    if (!grown) throw std::bad_alloc();
    target = n;
  }
  data_ = static_cast<uint8_t*>(grown);
  capacity_ = target;
}

void MemoryStream::reserve(int64_t n) { ensureCapacity(n); }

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
  std::memmove(data_ + position_, buffer, static_cast<size_t>(n));
  position_ = end;
  size_ = std::max(size_, end);
}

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
