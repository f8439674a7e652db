// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/DataBlock.h"

// Standard
#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

// Local
#include "platform/Exceptions.h"
#include "platform/HeldFile.h"

namespace kadrix {

// A stream of memory that runs refer to; overwritten when the last one lets
// it go, while the package is secret.
struct DataBlock::Memory {
  explicit Memory(MemoryStream&& taken, bool isSecret) : bytes(std::move(taken)), secret(isSecret) {}
  // Runs when the last Piece or StoredBytes sharing this Memory lets it go; whether it wipes
  // depends on secret at that moment, which setSecret and takeStream may change after
  // construction.
  ~Memory() {
    if (secret) bytes.wipe();
  }
  MemoryStream bytes;
  bool secret;
};

// --- StoredBytes ---------------------------------------------------------------

StoredBytes::~StoredBytes() {
  // Only a buffer read from a file is zeroed here; a view's bytes belong to the shared Memory,
  // whose own destructor decides.
  if (!owned_.empty()) sodium_memzero(owned_.data(), owned_.size());
}

StoredBytes::StoredBytes(StoredBytes&& other) noexcept
    : view_(std::exchange(other.view_, {})), keep_(std::move(other.keep_)), owned_(std::move(other.owned_)) {}

StoredBytes& StoredBytes::operator=(StoredBytes&& other) noexcept {
  if (this != &other) {
    // The old contents move into a temporary first, so its destructor zeroes the old owned_ buffer
    // and releases keep_, instead of a plain move-assignment freeing that buffer as it is.
    StoredBytes gone(std::move(*this));
    view_ = std::exchange(other.view_, {});
    keep_ = std::move(other.keep_);
    owned_ = std::move(other.owned_);
  }
  return *this;
}

// --- DataBlock -----------------------------------------------------------------

bool DataBlock::inMemory() const {
  // True for an empty block too, since all_of over no pieces is true.
  return std::all_of(pieces_.begin(), pieces_.end(), [](const Piece& p) { return p.file == nullptr; });
}

std::shared_ptr<const HeldFile> DataBlock::file() const {
  for (const Piece& p : pieces_)
    if (p.file) return p.file;
  return nullptr;
}

size_t DataBlock::pieceAt(int64_t offset) const {
  // upper_bound finds the first piece starting after offset, and the one before it holds offset:
  // with pieces at 0, 100 and 250, offset 100 gives index 2, so piece 1. Callers pass offset <
  // size_ on a non-empty block.
  const auto after = std::upper_bound(pieces_.begin(), pieces_.end(), offset,
                                      [](int64_t at, const Piece& p) { return at < p.at; });
  return static_cast<size_t>(after - pieces_.begin()) - 1;
}

StoredBytes DataBlock::bytes(int64_t offset, int64_t n) const {
  // Written as n > size_ - offset, so that offset + n cannot overflow.
  if (offset < 0 || n < 0 || offset > size_ || n > size_ - offset) throw EReadError();
  StoredBytes out;
  // An empty range returns here, so pieceAt never sees offset == size_.
  if (n == 0) return out;
  const Piece& p = pieces_[pieceAt(offset)];
  // A range inside one memory run is handed out without a copy; keep_ holds that Memory, so the
  // view outlives a truncate, overwrite or clear of the block.
  if (p.memory && offset + n <= p.at + p.length) {
    out.view_ = {p.memory->bytes.data() + p.from + (offset - p.at), static_cast<size_t>(n)};
    out.keep_ = p.memory;
    return out;
  }
  // A range over several runs, or in a file, is copied into a buffer of its own.
  out.owned_.resize(static_cast<size_t>(n));
  read(offset, n, out.owned_.data());
  out.view_ = out.owned_;
  return out;
}

void DataBlock::read(int64_t offset, int64_t n, uint8_t* out) const {
  if (offset < 0 || n < 0 || offset > size_ || n > size_ - offset) throw EReadError();
  // With n == 0 the index starts past the end and the loop never runs. Pieces lie back to back, so
  // after the first piece inside is 0. For pieces [0,100) and [100,250), read(90, 20) takes 10
  // bytes from each.
  for (size_t i = n == 0 ? pieces_.size() : pieceAt(offset); n > 0; ++i) {
    const Piece& p = pieces_[i];
    const int64_t inside = offset - p.at;
    const int64_t take = std::min(n, p.length - inside);
    if (p.memory) {
      std::memcpy(out, p.memory->bytes.data() + p.from + inside, static_cast<size_t>(take));
    } else {
      // A file error passes through, leaving out partly filled.
      p.file->read(p.from + inside, take, out);
    }
    out += take;
    offset += take;
    n -= take;
  }
}

std::vector<uint8_t> DataBlock::toVector() const {
  std::vector<uint8_t> out(static_cast<size_t>(size_));
  read(0, size_, out.data());
  return out;
}

void DataBlock::appendPiece(Piece piece) {
  // No piece is empty, so the at values strictly ascend, which pieceAt relies on.
  if (piece.length == 0) return;
  if (!pieces_.empty()) {
    // A run that goes on where the last one ends is the same run.
    Piece& last = pieces_.back();
    // Two slices of one source that meet join again, as when a prefix and suffix of the same run
    // are appended in turn; nullptr matches nullptr for the kind not used.
    if (last.memory == piece.memory && last.file == piece.file && last.from + last.length == piece.from) {
      last.length += piece.length;
      size_ += piece.length;
      return;
    }
  }
  // The caller's at is ignored: each piece starts where the block ended, keeping the pieces
  // contiguous.
  piece.at = size_;
  size_ += piece.length;
  pieces_.push_back(std::move(piece));
}

void DataBlock::append(MemoryStream&& bytes) {
  const int64_t n = bytes.size();
  if (n == 0) return;
  // Room for the piece is made before the stream is taken, so push_back does not allocate
  // afterwards.
  pieces_.reserve(pieces_.size() + 1);
  Piece piece;
  piece.length = n;
  // The run takes the block's secret_ as it is now.
  piece.memory = std::make_shared<Memory>(std::move(bytes), secret_);
  appendPiece(std::move(piece));
}

void DataBlock::append(std::span<const uint8_t> bytes) { append(MemoryStream(bytes)); }

void DataBlock::appendFile(std::shared_ptr<const HeldFile> file, int64_t offset, int64_t n) {
  // The range is checked against the file's size, without overflow; n == 0 appends nothing, as
  // appendPiece drops it.
  if (offset < 0 || n < 0 || offset > file->size() || n > file->size() - offset)
    throw EReadError(file->path());
  Piece piece;
  piece.length = n;
  piece.file = std::move(file);
  piece.from = offset;
  appendPiece(std::move(piece));
}

void DataBlock::truncate(int64_t size) {
  // A truncate never grows the block; a negative size or one at or past the end changes nothing.
  if (size < 0 || size >= size_) return;
  if (size == 0) {
    clear();
    return;
  }
  // The piece holding the last kept byte stays, shortened. With pieces at 0 (100 bytes) and 100
  // (150 bytes), truncate(120) keeps both, the second cut to 20 bytes. The memory under it keeps
  // its full size.
  const size_t keep = pieceAt(size - 1);
  pieces_.resize(keep + 1);
  pieces_.back().length = size - pieces_.back().at;
  size_ = size;
}

void DataBlock::appendSlice(const DataBlock& from, int64_t offset, int64_t n) {
  if (offset < 0 || n < 0 || offset > from.size_ || n > from.size_ - offset) throw EReadError();
  for (size_t i = n == 0 ? from.pieces_.size() : from.pieceAt(offset); n > 0; ++i) {
    // The copy shares the source's Memory or file; only from and length are moved into the range.
    Piece piece = from.pieces_[i];
    const int64_t inside = offset - piece.at;
    piece.from += inside;
    piece.length = std::min(n, piece.length - inside);
    offset += piece.length;
    n -= piece.length;
    appendPiece(std::move(piece));
  }
}

void DataBlock::overwrite(int64_t offset, std::span<const uint8_t> bytes) {
  const auto n = static_cast<int64_t>(bytes.size());
  if (offset < 0 || offset > size_ || n > size_ - offset) throw std::out_of_range("DataBlock: no such bytes");
  // A new block is built so that no existing run is written: the prefix, a copy of bytes, then the
  // suffix. For a 10-byte block, overwrite(3, 4 bytes) joins [0,3), the new 4 and [7,10).
  DataBlock next;
  next.secret_ = secret_;
  next.appendSlice(*this, 0, offset);
  next.append(bytes);
  next.appendSlice(*this, offset + n, size_ - offset - n);
  // Only a whole, successfully built block replaces this one; the old runs go with next, except
  // those it still shares.
  swap(next);
}

DataBlock DataBlock::gather(std::span<const std::pair<int64_t, int64_t>> ranges) const {
  DataBlock out;
  out.secret_ = secret_;
  // A range outside the block throws from appendSlice, and the partly built out is discarded.
  for (const auto& [offset, n] : ranges) out.appendSlice(*this, offset, n);
  return out;
}

void DataBlock::forEachRun(const std::function<void(const Run&)>& visit) const {
  for (const Piece& p : pieces_) {
    Run run;
    run.length = p.length;
    if (p.memory) {
      // The pointers stay valid only while this block keeps its runs.
      run.memory = p.memory->bytes.data() + p.from;
    } else {
      run.file = p.file.get();
      run.fileOffset = p.from;
    }
    visit(run);
  }
}

bool DataBlock::takeStream(MemoryStream& out) {
  if (pieces_.size() != 1) return false;
  Piece& p = pieces_.front();
  // The stream is lent only when nothing else shares the Memory and the run covers it whole from
  // 0: a block made by one append qualifies, but not after a truncate.
  if (!p.memory || p.memory.use_count() != 1 || p.from != 0 || p.length != p.memory->bytes.size())
    return false;
  // The swap leaves out's previous contents in the Memory, which clear() below then releases.
  out.swap(p.memory->bytes);
  p.memory->secret = false;  // nothing is left in it to wipe
  pieces_.clear();
  size_ = 0;
  return true;
}

void DataBlock::adopt(MemoryStream&& bytes) {
  // The old runs are released first; the stream then becomes one run under the current secret_.
  clear();
  append(std::move(bytes));
}

void DataBlock::clear() {
  // secret_ stays, so runs appended later take the same setting.
  pieces_.clear();
  size_ = 0;
}

void DataBlock::swap(DataBlock& other) noexcept {
  pieces_.swap(other.pieces_);
  std::swap(size_, other.size_);
  std::swap(secret_, other.secret_);
}

void DataBlock::setSecret(bool secret) {
  // The flag goes into each existing Memory, so it also covers runs a view or a gathered block
  // shares.
  secret_ = secret;
  for (Piece& p : pieces_)
    if (p.memory) p.memory->secret = secret;
}

void DataBlock::wipe() noexcept {
  for (Piece& p : pieces_)
    if (p.memory) p.memory->bytes.wipe();
}

}  // namespace kadrix
