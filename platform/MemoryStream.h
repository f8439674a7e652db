// SPDX-License-Identifier: GPL-3.0-or-later
// A growable in-memory byte stream.
//
// The bytes live in one block. Small blocks come from malloc; blocks of
// kLargeBlock bytes and more are anonymous mappings aligned to 2 MiB and
// offered to the kernel for huge pages (fewer page faults and TLB misses on
// packages of hundreds of megabytes). Either kind grows in place or is moved
// by the system without copying (realloc, mremap).
//
// The stream may start inside its block: dropFront() makes the bytes after
// a header the whole stream without moving them, and readFrom() reads a
// file's bytes straight into the block. data() gives direct access; the
// pointer is valid until the next call that changes the size.
#pragma once

#include "platform/Stream.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace kadrix {

class MemoryStream final : public Stream {
 public:
  // Blocks from this size on are mapped and offered huge pages.
  static constexpr int64_t kLargeBlock = int64_t{4} << 20;

  MemoryStream() = default;
  explicit MemoryStream(std::span<const uint8_t> bytes);
  ~MemoryStream() override;
  // Moving hands the block over without touching its bytes; the stream
  // moved from is left empty.
  MemoryStream(MemoryStream&& other) noexcept : Stream() { swap(other); }
  MemoryStream& operator=(MemoryStream&& other) noexcept {
    MemoryStream taken(std::move(other));
    swap(taken);
    return *this;
  }

  int64_t size() const override { return size_; }
  int64_t position() const override { return position_; }
  void seek(int64_t pos) override;
  int64_t read(void* buffer, int64_t n) override;
  void write(const void* buffer, int64_t n) override;
  void setSize(int64_t newSize) override;

  // Empties the stream and releases its memory.
  void clear();
  // The same, for bytes that were secret: a block from malloc is overwritten
  // with zeros before it is released.
  void wipe() noexcept;
  // Makes room for at least n bytes without changing the size.
  void reserve(int64_t n);

  // Reads exactly n bytes from src at its position straight into this stream
  // at its position (no intermediate buffer), growing it as needed. Throws
  // EReadError when src holds fewer; this stream's size is then unchanged.
  void readFrom(Stream& src, int64_t n);
  // Lengthens the stream by n bytes that are not cleared (the caller fills
  // them) and returns where they start. The position is not changed.
  uint8_t* extend(int64_t n);
  // Removes the first n bytes (0 <= n <= size) without moving the others:
  // the stream then starts n bytes further into its block. The position
  // moves back by n (not below 0).
  void dropFront(int64_t n);
  // Undoes dropFront: when at least n bytes of the block lie before the
  // stream, the stream starts n bytes earlier (those bytes as they are, the
  // position moved on by n) and true is returned; otherwise nothing changes.
  bool reclaimFront(int64_t n);
  // Lengthens the stream by n bytes at its front, their content unspecified;
  // the other bytes keep their values and the position moves on by n. Bytes
  // already in front of the stream are used first; a mapped block is given
  // more room in front by the system moving its pages, never its bytes (a
  // small block's bytes are moved).
  void extendFront(int64_t n);
  // Gives the memory of the first n bytes (rounded down to whole pages)
  // back to the system; the bytes are gone, the size is not changed. Used
  // for input read once from its front (a payload being decoded).
  void releaseFront(int64_t n);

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
  void release() noexcept;
  void moveTo(uint8_t* block, int64_t blockSize, bool mapped) noexcept;

  uint8_t* block_ = nullptr;  // what was allocated (data_ may start inside it)
  int64_t blockSize_ = 0;
  bool mapped_ = false;  // block_ is a mapping, not from malloc
  uint8_t* data_ = nullptr;
  int64_t size_ = 0;
  int64_t capacity_ = 0;  // bytes from data_ to the end of the block
  int64_t position_ = 0;
};

}  // namespace kadrix
