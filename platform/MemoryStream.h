// A growable in-memory byte stream.
//
// The bytes live in one malloc'ed block, grown with realloc so that large
// streams are extended in place (glibc remaps big blocks rather than copying).
// data() gives direct access; the pointer is valid until the next call that
// changes the size.
#pragma once

#include "platform/Stream.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kadrix {

class MemoryStream final : public Stream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::span<const uint8_t> bytes);
  ~MemoryStream() override;

  int64_t size() const override { return size_; }
  int64_t position() const override { return position_; }
  void seek(int64_t pos) override;
  int64_t read(void* buffer, int64_t n) override;
  void write(const void* buffer, int64_t n) override;
  void setSize(int64_t newSize) override;

  // Empties the stream and releases its memory.
  void clear();
  // Makes room for at least n bytes without changing the size.
  void reserve(int64_t n);

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  std::span<const uint8_t> bytes() const { return {data_, static_cast<size_t>(size_)}; }
  std::vector<uint8_t> toVector() const { return {data_, data_ + size_}; }

  // Exchanges content and position with another memory stream (no copying).
  void swap(MemoryStream& other) noexcept;

 protected:
  const uint8_t* contiguousData() const override { return data_; }

 private:
  void ensureCapacity(int64_t n);

  uint8_t* data_ = nullptr;
  int64_t size_ = 0;
  int64_t capacity_ = 0;
  int64_t position_ = 0;
};

}  // namespace kadrix
