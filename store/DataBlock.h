// SPDX-License-Identifier: GPL-3.0-or-later
// DataBlock: the inner package's data block as its bytes lie: runs of a held
// package file (the pictures of a plain package, read when they are needed)
// and runs of memory (pictures added or changed since the open, and the whole
// block of a package whose payload is one stream: compressed, encrypted or
// sealed). Offsets are the block's own, as the records state them; where a
// byte lies is nobody's business but the block's.
//
// Reading: bytes() gives a range, as a view when it lies in one run of
// memory (kept alive by the StoredBytes, so it outlives a change of the
// block), else read from the file into a buffer of its own. A range outside
// the block raises EReadError; a file's errors pass through (HeldFile:
// EFileChanged, EFReadError).
//
// Changing: append, truncate, overwrite and gather build new runs; no byte of
// a run already there is ever written, so a view handed out stays as it was.
// gather copies no byte either: it lists the runs of the ranges asked for.
//
// Secrets: setSecret(true) has every run of memory overwritten with zeros
// when the last block or view referring to it lets it go; wipe() overwrites
// them at once. Runs of a file are the file's and are never written.
//
// Thread-safe for reading from several threads while nothing changes it.
#pragma once

// Standard
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

// Local
#include "platform/MemoryStream.h"

namespace kadrix {

class HeldFile;

// Stored bytes handed out: a view of memory the block holds, or a buffer read
// from a file (overwritten when it goes: the package may be secret by then).
class StoredBytes {
 public:
  StoredBytes() = default;
  ~StoredBytes();
  StoredBytes(StoredBytes&& other) noexcept;
  StoredBytes& operator=(StoredBytes&& other) noexcept;
  StoredBytes(const StoredBytes&) = delete;
  StoredBytes& operator=(const StoredBytes&) = delete;

  std::span<const uint8_t> span() const { return view_; }
  const uint8_t* data() const { return view_.data(); }
  size_t size() const { return view_.size(); }
  bool empty() const { return view_.empty(); }
  const uint8_t* begin() const { return view_.data(); }
  const uint8_t* end() const { return view_.data() + view_.size(); }
  uint8_t operator[](size_t i) const { return view_[i]; }

 private:
  friend class DataBlock;
  std::span<const uint8_t> view_;
  std::shared_ptr<const void> keep_;  // the memory the view lies in
  std::vector<uint8_t> owned_;        // bytes read from a file
};

class DataBlock {
 public:
  DataBlock() = default;
  DataBlock(DataBlock&&) noexcept = default;
  DataBlock& operator=(DataBlock&&) noexcept = default;
  DataBlock(const DataBlock&) = delete;
  DataBlock& operator=(const DataBlock&) = delete;

  int64_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Whether every byte lies in memory (no file is referred to).
  bool inMemory() const;
  // The file a run refers to, or nullptr (a block refers to one at most).
  std::shared_ptr<const HeldFile> file() const;

  StoredBytes bytes(int64_t offset, int64_t n) const;
  void read(int64_t offset, int64_t n, uint8_t* out) const;
  std::vector<uint8_t> toVector() const;

  // bytes becomes the end of the block, taken over (not copied).
  void append(MemoryStream&& bytes);
  // A copy of bytes becomes the end of the block.
  void append(std::span<const uint8_t> bytes);
  // n bytes of file from offset become the end of the block.
  void appendFile(std::shared_ptr<const HeldFile> file, int64_t offset, int64_t n);
  // Drops the bytes from size on (the way back from an append).
  void truncate(int64_t size);
  // A copy of bytes takes the place of as many bytes from offset (inside the
  // block, else std::out_of_range before anything changes).
  void overwrite(int64_t offset, std::span<const uint8_t> bytes);
  // A new block of the ranges (offset, size) back to back, each inside this
  // block (else EReadError); it shares this block's runs.
  DataBlock gather(std::span<const std::pair<int64_t, int64_t>> ranges) const;

  // A run of the block, as a writer copies it: length bytes either in memory
  // or in file from fileOffset.
  struct Run {
    int64_t length = 0;
    const uint8_t* memory = nullptr;
    const HeldFile* file = nullptr;
    int64_t fileOffset = 0;
  };
  void forEachRun(const std::function<void(const Run&)>& visit) const;

  // Lending the block whole: when it is one run of memory over a stream of
  // its own that nothing else refers to, that stream is moved into out (the
  // block left empty) and true returned; otherwise nothing changes. adopt()
  // makes a block of a stream's whole contents again.
  bool takeStream(MemoryStream& out);
  void adopt(MemoryStream&& bytes);

  void clear();
  void swap(DataBlock& other) noexcept;
  void setSecret(bool secret);
  void wipe() noexcept;

 private:
  struct Memory;
  struct Piece {
    int64_t at = 0;  // where it starts in the block
    int64_t length = 0;
    std::shared_ptr<Memory> memory;
    std::shared_ptr<const HeldFile> file;
    int64_t from = 0;  // where it starts in its memory or file
  };
  // The piece holding offset (offset < size_).
  size_t pieceAt(int64_t offset) const;
  // Appends the block's bytes [offset, offset + n) of from's pieces.
  void appendSlice(const DataBlock& from, int64_t offset, int64_t n);
  void appendPiece(Piece piece);

  std::vector<Piece> pieces_;
  int64_t size_ = 0;
  bool secret_ = false;
};

}  // namespace kadrix
