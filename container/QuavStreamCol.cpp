// SPDX-License-Identifier: GPL-3.0-or-later
#include "container/QuavStreamCol.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "container/Blowfish.h"
#include "container/ByteChainStream.h"
#include "container/EOperationCancelled.h"
#include "container/EWeakKey.h"
#include "container/QuavStreamRoutines.h"
#include "platform/Endian.h"
#include "platform/Exceptions.h"
#include "platform/FileStream.h"
#include "platform/Messages.h"

namespace kadrix {
namespace {

constexpr uint8_t kCompressFlag[2] = {0x20, 0x26};  // indexed by Compressed
constexpr uint8_t kEncryptFlag[2] = {0x20, 0x2A};   // indexed by "Encrypted and Key not empty"
constexpr uint8_t kStreamSignature[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
constexpr int64_t kSignatureSize = sizeof(kStreamSignature);
// An entry's record in the entries block: a 16-bit name length, the name, a
// 32-bit data size, the data. The fixed fields take this many bytes.
constexpr int64_t kRecordFields = 2 + 4;

uint16_t load16_le(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Letter case folding for names: ASCII plus the letters of Windows-1250,
// each capital mapped to its small letter.
constexpr auto kFold = [] {
  struct Table {
    uint8_t to[256];
  } t{};
  for (int c = 0; c < 256; ++c) t.to[c] = static_cast<uint8_t>(c);
  for (int c = 'A'; c <= 'Z'; ++c) t.to[c] = static_cast<uint8_t>(c + 0x20);
  // Š Ś Ť Ž Ź, Ł Ą Ş Ż, Ľ
  const uint8_t pairs[][2] = {{0x8A, 0x9A}, {0x8C, 0x9C}, {0x8D, 0x9D}, {0x8E, 0x9E}, {0x8F, 0x9F},
                              {0xA3, 0xB3}, {0xA5, 0xB9}, {0xAA, 0xBA}, {0xAF, 0xBF}, {0xBC, 0xBE}};
  for (const auto& p : pairs) t.to[p[0]] = p[1];
  // Ŕ..Ţ map to ŕ..ţ, except the multiplication sign at 0xD7.
  for (int c = 0xC0; c <= 0xDE; ++c)
    if (c != 0xD7) t.to[c] = static_cast<uint8_t>(c + 0x20);
  return t;
}();

// Orders names ignoring case: <0, 0 or >0.
int compareNames(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const uint8_t x = kFold.to[static_cast<uint8_t>(a[i])];
    const uint8_t y = kFold.to[static_cast<uint8_t>(b[i])];
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// One operation's progress, in equal shares for its steps: each step's own
// (done, total) is told to the hook as a part of the whole.
class ProgressShares {
 public:
  static constexpr int64_t kShare = 1000;

  ProgressShares(const ProgressHook& hook, int steps) : hook_(hook), steps_(steps) {}
  ProgressShares(const ProgressShares&) = delete;
  ProgressShares& operator=(const ProgressShares&) = delete;

  // The hook for the next step, or nullptr when nobody is told.
  const ProgressHook* next() {
    if (!hook_) return nullptr;
    const int64_t base = kShare * step_++;
    current_ = [this, base](int64_t done, int64_t total) {
      // Work of unknown length (a key being derived) stays that.
      if (total == 0 && done == 0) return hook_(0, 0);
      const int64_t part = total > 0 ? std::min(done, total) * kShare / total : kShare;
      return hook_(base + part, kShare * steps_);
    };
    return &current_;
  }

 private:
  const ProgressHook& hook_;
  const int steps_;
  int step_ = 0;
  ProgressHook current_;
};

// Writes n bytes at data to dest, telling progress (when not null) as it goes.
void writeTold(const uint8_t* data, int64_t n, Stream& dest, const ProgressHook* progress) {
  if (progress == nullptr) {
    dest.write(data, n);
    return;
  }
  ProgressStream told(dest, *progress, n);
  told.write(data, n);
  told.finish();
}

// Enciphers source (from its start) into dest a piece at a time, padding the
// end exactly as EncryptStream does, so no enciphered copy of the whole
// block is ever held. cipher must already be keyed.
void writeEncrypted(Stream& source, Stream& dest, const Blowfish& cipher) {
  constexpr int64_t kBlockBytes = Blowfish::kBlockSize;
  constexpr int64_t kChunk = int64_t{1} << 20;  // a multiple of the block size
  const int64_t chunk = std::min(kChunk, source.size() / kBlockBytes * kBlockBytes + kBlockBytes);
  std::vector<uint8_t> buffer(static_cast<size_t>(chunk) + Blowfish::kBlockSize + 1);
  source.seek(0);
  int64_t total = 0;
  for (;;) {
    int64_t n = source.read(buffer.data(), chunk);
    total += n;
    if (n == chunk) {
      cipher.encryptBlocks(buffer.data(), static_cast<size_t>(chunk) / Blowfish::kBlockSize);
      dest.write(buffer.data(), n);
      continue;
    }
    const int64_t padding = Blowfish::paddingFor(total);
    std::memset(buffer.data() + n, 1, static_cast<size_t>(padding));
    buffer[n + padding] = static_cast<uint8_t>(padding);
    n += padding + 1;
    cipher.encryptBlocks(buffer.data(), static_cast<size_t>(n) / Blowfish::kBlockSize);
    dest.write(buffer.data(), n);
    return;
  }
}

// The payload as the decoder's input, read once from its front: the memory
// of what has been read is given back as decoding goes on, so the payload
// and the decoded block are not both held whole.
class ConsumedOnce final : public Stream {
 public:
  explicit ConsumedOnce(MemoryStream& payload) : payload_(payload) {}

  int64_t size() const override { return payload_.size(); }
  int64_t position() const override { return payload_.position(); }
  void seek(int64_t pos) override { payload_.seek(pos); }
  int64_t read(void* buffer, int64_t n) override {
    const int64_t got = payload_.read(buffer, n);
    if (payload_.position() >= released_ + kReleaseStep) {
      released_ = payload_.position();
      payload_.releaseFront(released_);
    }
    return got;
  }
  void write(const void*, int64_t) override { throw std::logic_error("the payload is only read"); }
  void setSize(int64_t) override { throw std::logic_error("the payload is only read"); }

 private:
  static constexpr int64_t kReleaseStep = int64_t{4} << 20;
  MemoryStream& payload_;
  int64_t released_ = 0;
};

}  // namespace

TQuavStreams::TQuavStreams() = default;

TQuavStreams::~TQuavStreams() { ClearStreams(); }

void TQuavStreams::SetKey(std::string value) { key_ = SecretBytes(std::move(value)); }

std::string_view TQuavStreams::nameOf(Ref ref) const {
  if (ref < 0) return owned_[static_cast<size_t>(~ref)].name;
  const uint8_t* p = block_.data() + ref;
  return {reinterpret_cast<const char*>(p + 2), load16_le(p)};
}

std::span<const uint8_t> TQuavStreams::bytesOf(Ref ref) const {
  if (ref < 0) return owned_[static_cast<size_t>(~ref)].stream->bytes();
  const uint8_t* p = block_.data() + ref;
  const int64_t nameSize = load16_le(p);
  const int32_t size = loadI32_le(p + 2 + nameSize);
  return {p + kRecordFields + nameSize, static_cast<size_t>(size)};
}

size_t TQuavStreams::lowerBound(const std::string& name) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), name,
                             [this](Ref r, const std::string& n) { return compareNames(nameOf(r), n) < 0; });
  return static_cast<size_t>(it - entries_.begin());
}

const TQuavStreams::Ref* TQuavStreams::find(const std::string& name) const {
  const size_t i = lowerBound(name);
  if (i < entries_.size() && compareNames(nameOf(entries_[i]), name) == 0) return &entries_[i];
  return nullptr;
}

ENameTooLong::ENameTooLong() : Exception(Messages::kEntryNameTooLong) {}

TQuavStreams::Ref TQuavStreams::addOwned(std::string name, std::unique_ptr<MemoryStream> stream) {
  owned_.push_back({std::move(name), std::move(stream)});
  return ~static_cast<Ref>(owned_.size() - 1);
}

void TQuavStreams::releaseOwned(Ref ref) {
  const auto i = static_cast<size_t>(~ref);
  owned_[i] = {};
  while (!owned_.empty() && owned_.back().stream == nullptr) owned_.pop_back();
}

void TQuavStreams::putEntry(const std::string& name, std::unique_ptr<MemoryStream> stream) {
  const size_t i = lowerBound(name);
  if (i < entries_.size() && compareNames(nameOf(entries_[i]), name) == 0) {
    Ref& ref = entries_[i];
    if (ref < 0) {
      owned_[static_cast<size_t>(~ref)].stream = std::move(stream);  // keeps the first spelling
    } else {
      ref = addOwned(std::string(nameOf(ref)), std::move(stream));
    }
    return;
  }
  const Ref ref = addOwned(name, std::move(stream));
  try {
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(i), ref);
  } catch (...) {
    releaseOwned(ref);
    throw;
  }
}

void TQuavStreams::AddStream(const std::string& name, Stream* stream) {
  if (name.empty() || stream == nullptr) return;
  if (name.size() > kMaxNameLength) throw ENameTooLong();
  auto copy = std::make_unique<MemoryStream>();
  copy->reserve(stream->size());
  copy->copyFrom(*stream, 0);
  putEntry(name, std::move(copy));
}

void TQuavStreams::AddStream(const std::string& name, MemoryStream&& stream) {
  if (name.empty()) return;
  if (name.size() > kMaxNameLength) throw ENameTooLong();
  auto taken = std::make_unique<MemoryStream>();
  taken->swap(stream);
  taken->seek(taken->size());
  putEntry(name, std::move(taken));
}

void TQuavStreams::GetStream(const std::string& name, Stream& dest) const {
  if (name.empty()) return;
  if (const Ref* r = find(name)) {
    const std::span<const uint8_t> bytes = bytesOf(*r);
    dest.write(bytes.data(), static_cast<int64_t>(bytes.size()));
  }
  dest.seek(0);
}

std::optional<std::span<const uint8_t>> TQuavStreams::FindStream(const std::string& name) const {
  const Ref* r = find(name);
  if (r == nullptr) return std::nullopt;
  return bytesOf(*r);
}

std::string TQuavStreams::StreamName(size_t index) const { return std::string(nameOf(entries_.at(index))); }

bool TQuavStreams::TakeStream(const std::string& name, MemoryStream& dest) {
  const size_t i = lowerBound(name);
  if (i >= entries_.size() || compareNames(nameOf(entries_[i]), name) != 0) return false;
  const Ref ref = entries_[i];
  if (ref < 0) {
    dest.clear();
    dest.swap(*owned_[static_cast<size_t>(~ref)].stream);
    releaseOwned(ref);
  } else {
    const std::span<const uint8_t> bytes = bytesOf(ref);
    const int64_t start = bytes.data() - block_.data();
    const auto size = static_cast<int64_t>(bytes.size());
    if (size > 0 && 2 * size >= block_.size()) {
      // The entry holds most of the block (a package): it takes the block
      // over where its bytes lie, and the other entries' records move into a
      // block of their own.
      MemoryStream rest;
      otherRecords(i, rest);
      dest.clear();
      dest.swap(block_);
      dest.setSize(start + size);
      dest.dropFront(start);
      block_.swap(rest);
      int64_t at = 0;
      for (size_t j = 0; j < entries_.size(); ++j) {
        if (j == i || entries_[j] < 0) continue;
        entries_[j] = at;
        at += recordSize(block_, at);
      }
    } else {
      MemoryStream copy(bytes);
      dest.clear();
      dest.swap(copy);
    }
  }
  dest.seek(0);
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
  return true;
}

int64_t TQuavStreams::recordSize(const MemoryStream& block, Ref ref) {
  const uint8_t* p = block.data() + ref;
  const int64_t nameSize = load16_le(p);
  return kRecordFields + nameSize + loadI32_le(p + 2 + nameSize);
}

void TQuavStreams::otherRecords(size_t skipped, MemoryStream& rest) const {
  int64_t total = 0;
  for (size_t j = 0; j < entries_.size(); ++j)
    if (j != skipped && entries_[j] >= 0) total += recordSize(block_, entries_[j]);
  rest.reserve(total);
  for (size_t j = 0; j < entries_.size(); ++j)
    if (j != skipped && entries_[j] >= 0)
      rest.write(block_.data() + entries_[j], recordSize(block_, entries_[j]));
}

void TQuavStreams::ClearStreams() {
  entries_.clear();
  owned_.clear();
  // What is left of an encrypted or sealed file's entries is overwritten.
  if (secretBlock_) block_.wipe();
  block_.clear();
}

void TQuavStreams::checkSizesForSave() const {
  // Each entry's size is a signed 32-bit field, and so is the size of a
  // compressed block.
  int64_t block = kSignatureSize + 4;
  for (const Ref r : entries_) {
    const auto size = static_cast<int64_t>(bytesOf(r).size());
    if (size > INT32_MAX) throw ETooLarge(size);
    block += kRecordFields + static_cast<int64_t>(nameOf(r).size()) + size;
  }
  if (compressed_ && block > INT32_MAX) throw ETooLarge(block);
}

void TQuavStreams::SaveToFile(const std::string& fileName) {
  // Sizes the format cannot hold, a key the cipher refuses, or a sealed key
  // that cannot be derived, are reported before the file is created, so an
  // existing file of that name is not truncated for nothing.
  checkSizesForSave();
  std::unique_ptr<SealedStream::Sealer> sealer = sealerForSave();
  if (encryptsOnSave()) {
    Blowfish cipher;
    keyForSave(cipher);
  }
  FileStream file(fileName, FileStream::Mode::Create);
  saveTo(file, sealer.get());
  file.close();
}

std::unique_ptr<SealedStream::Sealer> TQuavStreams::sealerForSave() const {
  if (!sealsOnSave()) return nullptr;
  return std::make_unique<SealedStream::Sealer>(
      std::array<uint8_t, 2>{kCompressFlag[compressed_], SealedStream::kSealedFlag}, key_.view(), sealCost_,
      onProgress_ ? &onProgress_ : nullptr);
}

void TQuavStreams::keyForSave(Blowfish& cipher) const {
  if (!cipher.SetCipherKey(key_.view())) throw EWeakKey();
}

void TQuavStreams::WriteEntryName(Stream& dest, std::string_view name) {
  dest.writeU16(static_cast<uint16_t>(name.size()));
  dest.write(name.data(), static_cast<int64_t>(name.size()));
}

void TQuavStreams::WriteEntries(MemoryStream& fields, ByteChainStream& block) const {
  // First every small field, remembering where each entry's fields end; then
  // the chain, once fields no longer moves in memory.
  std::vector<int64_t> fieldEnds;
  fieldEnds.reserve(entries_.size() + 1);
  fields.write(kStreamSignature, kSignatureSize);
  fields.writeI32(static_cast<int32_t>(entries_.size()));
  fieldEnds.push_back(fields.size());
  for (const Ref r : entries_) {
    WriteEntryName(fields, nameOf(r));
    fields.writeI32(static_cast<int32_t>(bytesOf(r).size()));
    fieldEnds.push_back(fields.size());
  }
  block.append(fields.data(), fieldEnds[0]);
  for (size_t i = 0; i < entries_.size(); ++i) {
    block.append(fields.data() + fieldEnds[i], fieldEnds[i + 1] - fieldEnds[i]);
    const std::span<const uint8_t> bytes = bytesOf(entries_[i]);
    block.append(bytes.data(), static_cast<int64_t>(bytes.size()));
  }
}

void TQuavStreams::WriteSingleEntryHead(Stream& dest, std::string_view name, int64_t size) {
  if (name.size() > kMaxNameLength) throw ENameTooLong();
  if (size < 0 || size > INT32_MAX) throw ETooLarge(size);
  const uint8_t flags[2] = {kCompressFlag[0], kEncryptFlag[0]};
  dest.write(flags, 2);
  dest.write(kStreamSignature, kSignatureSize);
  dest.writeI32(1);
  WriteEntryName(dest, name);
  dest.writeI32(static_cast<int32_t>(size));
}

void TQuavStreams::SaveToStream(Stream& dest) {
  checkSizesForSave();  // before anything is written
  std::unique_ptr<SealedStream::Sealer> sealer = sealerForSave();
  saveTo(dest, sealer.get());
}

void TQuavStreams::saveTo(Stream& dest, SealedStream::Sealer* sealer) {
  const bool encrypt = encryptsOnSave();
  Blowfish cipher;
  if (encrypt) keyForSave(cipher);  // nothing is written under a refused key

  MemoryStream fields;
  ByteChainStream entries;
  WriteEntries(fields, entries);
  entries.seek(0);

  if (sealer != nullptr) {
    // The sealer writes the flag bytes with its header: they are bound to
    // the sealed chunks.
    ProgressShares progress(onProgress_, compressed_ ? 2 : 1);
    if (compressed_) {
      MemoryStream payload;
      QuavStreamRoutines::CompressStream(entries, payload, progress.next());
      payload.seek(0);
      sealer->Seal(payload, dest, progress.next());
    } else {
      sealer->Seal(entries, dest, progress.next());
    }
    return;
  }

  const uint8_t flags[2] = {kCompressFlag[compressed_], kEncryptFlag[encrypt]};
  dest.write(flags, 2);
  ProgressShares progress(onProgress_, compressed_ ? (encrypt ? 3 : 2) : 1);
  if (compressed_) {
    MemoryStream payload;
    QuavStreamRoutines::CompressStream(entries, payload, progress.next());
    if (encrypt) QuavStreamRoutines::EncryptStream(payload, key_.view(), progress.next());
    writeTold(payload.data(), payload.size(), dest, progress.next());
  } else if (const ProgressHook* told = progress.next()) {
    // The entries block passes the hook in pieces, on its way in to the
    // cipher or on its way out.
    if (encrypt) {
      ProgressStream source(entries, *told, entries.size());
      writeEncrypted(source, dest, cipher);
      source.finish();
    } else {
      ProgressStream out(dest, *told, entries.size());
      entries.writeTo(out);
      out.finish();
    }
  } else if (encrypt) {
    writeEncrypted(entries, dest, cipher);
  } else {
    entries.writeTo(dest);
  }
}

void TQuavStreams::LoadFromFile(const std::string& fileName) {
  FileStream file(fileName, FileStream::Mode::Read);
  try {
    LoadFromStream(file);
  } catch (const EReadError&) {
    throw EReadError(fileName);  // the same cut-off, naming the file
  }
}

// A load runs in stages, each over the payload left by the one before:
// read (the file's bytes, once) -> unseal or decipher -> decompress ->
// entries. Every stage raises the same kinds: damage is RaiseCorrupt, a stop
// asked for through the hook and lack of memory pass through as they are, and
// so do the file's own errors while it is read. Compressed, Encrypted, Sealed
// and Key change only once the entries have been read.
void TQuavStreams::LoadFromStream(Stream& src) {
  // The key tried stays apart from Key until the load has succeeded.
  SecretBytes key = key_.copy();

  src.seek(0);
  const int64_t fileSize = src.size();
  if (fileSize < 2) RaiseCorrupt();
  uint8_t prefix[SealedStream::kPrefixBytes];
  src.readBuffer(prefix, 2);
  const bool compressed = prefix[0] == kCompressFlag[1];
  const bool encrypted = prefix[1] == kEncryptFlag[1];
  const bool sealed = prefix[1] == SealedStream::kSealedFlag;

  // A sealed file's header is checked before its payload is read or a key
  // asked for: a cost beyond the caps is damage, never an allocation.
  std::optional<SealedStream::Header> header;
  if (sealed) {
    if (fileSize < SealedStream::kPrefixBytes) RaiseCorrupt();
    src.readBuffer(prefix + 2, SealedStream::kPrefixBytes - 2);
    header = SealedStream::ReadHeader(prefix, fileSize);
    if (!header) RaiseCorrupt();
    src.seek(2);
  }

  ProgressShares progress(onProgress_, 1 + int{encrypted || sealed} + int{compressed});
  MemoryStream payload;
  MemoryStream decoded;
  // The blocks a protected file is opened in are overwritten however the
  // load ends (the one the entries are read from goes to them, see below).
  struct Wiped {
    bool secret;
    MemoryStream& payload;
    MemoryStream& decoded;
    ~Wiped() {
      if (!secret) return;
      payload.wipe();
      decoded.wipe();
    }
  } wiped{encrypted || sealed, payload, decoded};
  readPayload(src, fileSize - 2, payload, progress.next());

  if (sealed) {
    askKey(KeyMode::Sealed, key);
    const ProgressHook* told = progress.next();
    refusingDamage([&] {
      // Opened in place: the plain bytes take the front of the block the
      // sealed ones were read into, so the payload is never held twice.
      const int64_t plainSize =
          SealedStream::OpenInPlace(std::span<const uint8_t>(prefix), *header,
                                    std::span<uint8_t>(payload.data(), static_cast<size_t>(payload.size())),
                                    static_cast<size_t>(SealedStream::kPrefixBytes - 2), key.view(), told);
      payload.setSize(plainSize);
      payload.seek(0);
    });
  } else if (encrypted) {
    askKey(KeyMode::Encrypted, key);
    const ProgressHook* told = progress.next();
    refusingDamage([&] { QuavStreamRoutines::DecryptStream(payload, key.view(), told); });
  }

  if (compressed) {
    const ProgressHook* told = progress.next();
    refusingDamage([&] {
      payload.seek(0);
      ConsumedOnce input(payload);
      QuavStreamRoutines::DecompressInto(input, decoded, told);
    });
    payload.swap(decoded);  // only the decoded block is needed from here on
    if (wiped.secret) decoded.wipe();
    decoded.clear();
  }

  // A stored payload is the entries block itself; it is read in place rather
  // than copied once more.
  if (wiped.secret) secretBlock_ = true;  // also when the entries are refused part way
  ReadEntries(payload);
  secretBlock_ = wiped.secret;

  if (encrypted || sealed) {
    key_ = std::move(key);
  }
  compressed_ = compressed;
  encrypted_ = encrypted;
  sealed_ = sealed;
}

void TQuavStreams::readPayload(Stream& src, int64_t size, MemoryStream& payload,
                               const ProgressHook* progress) {
  // Read once, straight into the block sized for them, where the cipher
  // works on them in place.
  payload.reserve(size);
  if (progress != nullptr) {
    ProgressStream::report(*progress, 0, size);
    for (int64_t done = 0; done < size;) {
      const int64_t piece = std::min(size - done, ProgressStream::kStep);
      payload.readFrom(src, piece);
      done += piece;
      ProgressStream::report(*progress, done, size);
    }
  } else {
    payload.readFrom(src, size);
  }
  payload.seek(0);
}

void TQuavStreams::askKey(KeyMode mode, SecretBytes& key) {
  if (!onAskForKey_) return;  // Key is tried
  keyAskedFor_ = mode;
  key.reset();
  key = onAskForKey_(*this);
}

template <typename Stage>
void TQuavStreams::refusingDamage(Stage&& stage) {
  bool damaged = false;
  try {
    stage();
  } catch (const EOperationCancelled&) {
    throw;  // the caller asked for the stop
  } catch (const std::bad_alloc&) {
    throw;  // lack of memory is no damage of the file
  } catch (...) {
    damaged = true;  // whatever the stage's own kind: the file is damaged
  }
  if (damaged) RaiseCorrupt();
}

void TQuavStreams::CheckSignature(MemoryStream& stream) {
  stream.seek(0);
  if (stream.size() < kSignatureSize || std::memcmp(stream.data(), kStreamSignature, kSignatureSize) != 0)
    RaiseCorrupt();
  stream.seek(kSignatureSize);
}

void TQuavStreams::ReadEntries(MemoryStream& entries) {
  CheckSignature(entries);
  ClearStreams();
  // The block stays as it is: each entry is the place of its record in it.
  block_.swap(entries);
  const int64_t size = block_.size();
  if (size - kSignatureSize < 4) RaiseCorrupt();
  const int32_t count = loadI32_le(block_.data() + kSignatureSize);
  uint8_t* const p = block_.data();

  // Walks the complete records in file order, giving visit each one's place;
  // tells why the walk stopped. Nothing is allocated for a size read here.
  enum class Stop { None, Corrupt, ReadError };
  const auto walk = [&](auto&& visit) {
    int64_t at = kSignatureSize + 4;
    for (int32_t i = 0; i < count; ++i) {
      if (size - at < 2) return Stop::Corrupt;
      const int64_t nameSize = load16_le(p + at);
      if (size - at - 2 < nameSize + 4) return Stop::Corrupt;  // ends in the name or the data size
      const int32_t dataSize = loadI32_le(p + at + 2 + nameSize);
      if (dataSize < 0) return Stop::Corrupt;
      // Declared data past the end is the stream's read error.
      if (size - at - kRecordFields - nameSize < dataSize) return Stop::ReadError;
      visit(at);
      at += kRecordFields + nameSize + dataSize;
    }
    return Stop::None;
  };
  // Equal names (ignoring case) make one entry with the first spelling and
  // the last one's bytes, as if each had been added in turn. Runs of them
  // side by side are folded as they are met, so that they take no room.
  const auto sameName = [this](Ref a, Ref b) { return compareNames(nameOf(a), nameOf(b)) == 0; };
  const auto keepSpelling = [p](Ref from, Ref to) {
    std::memcpy(p + to + 2, p + from + 2, load16_le(p + from));  // equal names have equal lengths
  };

  // Counted first, so the list is allocated once, at its final size.
  size_t kept = 0;
  Ref previous = -1;
  walk([&](Ref at) {
    if (previous < 0 || !sameName(previous, at)) ++kept;
    previous = at;
  });
  entries_.reserve(kept);
  const Stop stop = walk([&](Ref at) {
    if (!entries_.empty() && sameName(entries_.back(), at)) {
      keepSpelling(entries_.back(), at);
      entries_.back() = at;
    } else {
      entries_.push_back(at);
    }
  });

  // Sorted by name, equal names in file order (their records' order); a
  // file written by a save is sorted already. Then each group of equal
  // names becomes one entry.
  const auto before = [this](Ref a, Ref b) {
    const int c = compareNames(nameOf(a), nameOf(b));
    return c != 0 ? c < 0 : a < b;
  };
  if (!std::is_sorted(entries_.begin(), entries_.end(), before)) {
    std::sort(entries_.begin(), entries_.end(), before);
    size_t out = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (out > 0 && sameName(entries_[out - 1], entries_[i])) {
        keepSpelling(entries_[out - 1], entries_[i]);
        entries_[out - 1] = entries_[i];
      } else {
        entries_[out++] = entries_[i];
      }
    }
    entries_.resize(out);
  }

  if (stop == Stop::Corrupt) RaiseCorrupt();
  if (stop == Stop::ReadError) throw EReadError();
}

void TQuavStreams::RaiseCorrupt() {
  if (onCorrupt_) onCorrupt_(*this);
  throw ECorruptFile(CorruptLayer::Container);
}

}  // namespace kadrix
