// SPDX-License-Identifier: GPL-3.0-or-later
// Sealing works on whole chunks of kChunkBytes plain bytes, so a reader knows
// every chunk boundary from the file's size alone: the chunks but the last
// are kChunkBytes + kChunkOverhead bytes long, the last one is what remains
// (kChunkOverhead to kChunkBytes + kChunkOverhead - 1 bytes). Every chunk
// carries the whole prefix (flag bytes, version, cost, salt, stream header)
// as additional data, so none of it can change without the chunk failing.
// The chained stream state refuses chunks out of order; the final tag, found
// only on the last chunk, refuses a cut at a chunk boundary; the size rule
// refuses a cut or an addition anywhere else.
#include "container/SealedStream.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <vector>

#include "container/EWeakKey.h"
#include "platform/Messages.h"

#include "platform/Endian.h"
#include "platform/MemoryStream.h"
#include "platform/Stream.h"

namespace kadrix {
namespace {

constexpr int64_t kSealedChunkBytes = SealedStream::kChunkBytes + SealedStream::kChunkOverhead;
constexpr size_t kKeyBytes = crypto_secretstream_xchacha20poly1305_KEYBYTES;

static_assert(SealedStream::kChunkOverhead == crypto_secretstream_xchacha20poly1305_ABYTES);
static_assert(SealedStream::kStreamHeaderBytes == crypto_secretstream_xchacha20poly1305_HEADERBYTES);
static_assert(SealedStream::kSaltBytes == crypto_pwhash_argon2id_SALTBYTES);
static_assert(kKeyBytes >= crypto_pwhash_argon2id_BYTES_MIN);

void initSodium() {
  if (sodium_init() < 0) throw Exception(Messages::kCryptoUnavailable);
}

bool costAccepted(SealCost cost) { return sealCostAccepted(cost); }

// Argon2id from the password and salt into key (SealedKey.h); a stop asked
// for through progress, when given, gives it up at once.
void deriveKey(uint8_t (&key)[kKeyBytes], std::string_view password, const uint8_t* salt, SealCost cost,
               const ProgressHook* progress) {
  std::function<bool()> keepGoing;
  // Told as work of unknown length: (0, 0).
  if (progress != nullptr && *progress) keepGoing = [progress] { return (*progress)(0, 0); };
  const SecretBytes derived =
      deriveSealedKey(password, std::span<const uint8_t>(salt, kSealSaltBytes), cost, keepGoing);
  std::memcpy(key, derived.data(), kKeyBytes);
}

// The key and the stream state, wiped whatever way their scope is left.
struct Secrets {
  uint8_t key[kKeyBytes];
  crypto_secretstream_xchacha20poly1305_state stream;
  Secrets() = default;
  Secrets(const Secrets&) = delete;
  Secrets& operator=(const Secrets&) = delete;
  ~Secrets() {
    sodium_memzero(key, sizeof key);
    sodium_memzero(&stream, sizeof stream);
  }
};

// Plain and sealed chunk buffers, the plain one wiped when done.
struct ChunkBuffers {
  std::vector<uint8_t> plain;
  std::vector<uint8_t> sealed;
  explicit ChunkBuffers(int64_t plainBytes)
      : plain(static_cast<size_t>(plainBytes)),
        sealed(static_cast<size_t>(plainBytes + SealedStream::kChunkOverhead)) {}
  ~ChunkBuffers() { sodium_memzero(plain.data(), plain.size()); }
};

// The plain size of a file's chunks, or -1 when bodyBytes (the file after its
// prefix) cannot be cut into whole chunks and a final one.
int64_t plainSizeOf(int64_t bodyBytes) {
  if (bodyBytes < SealedStream::kChunkOverhead) return -1;
  const int64_t full = bodyBytes / kSealedChunkBytes;
  const int64_t last = bodyBytes - full * kSealedChunkBytes;
  if (last < SealedStream::kChunkOverhead) return -1;
  return full * SealedStream::kChunkBytes + (last - SealedStream::kChunkOverhead);
}

}  // namespace

namespace SealedStream {

int64_t SealedSize(int64_t plainSize) {
  const int64_t full = plainSize / kChunkBytes;
  return kPrefixBytes + full * kSealedChunkBytes + (plainSize - full * kChunkBytes) + kChunkOverhead;
}

struct Sealer::State {
  Secrets secrets;
  uint8_t prefix[kPrefixBytes];
  bool used = false;
};

Sealer::Sealer(std::array<uint8_t, 2> flags, std::string_view password, SealCost cost,
               const ProgressHook* progress)
    : state_(std::make_unique<State>()) {
  if (password.empty()) throw EKeyWithoutBytes();
  if (!costAccepted(cost)) throw std::invalid_argument("sealing cost outside the caps");
  initSodium();
  uint8_t* p = state_->prefix;
  p[0] = flags[0];
  p[1] = flags[1];
  p[2] = kVersion;
  store32_le(p + 3, cost.opsLimit);
  store32_le(p + 7, cost.memLimitKiB);
  uint8_t* salt = p + 11;
  uint8_t* streamHeader = salt + kSaltBytes;
  randombytes_buf(salt, kSaltBytes);
  Secrets& s = state_->secrets;
  deriveKey(s.key, password, salt, cost, progress);
  crypto_secretstream_xchacha20poly1305_init_push(&s.stream, streamHeader, s.key);
  // From here on only the stream state is needed.
  sodium_memzero(s.key, sizeof s.key);
}

Sealer::~Sealer() = default;

void Sealer::Seal(Stream& source, Stream& dest, const ProgressHook* progress) {
  if (state_->used) throw std::logic_error("Sealer used twice");
  state_->used = true;
  const uint8_t* prefix = state_->prefix;
  dest.write(prefix, kPrefixBytes);

  const int64_t total = source.remaining();
  ChunkBuffers buffers(std::min(total, kChunkBytes));
  if (progress) ProgressStream::report(*progress, 0, total);
  for (int64_t done = 0;;) {
    const int64_t n = std::min(total - done, kChunkBytes);
    const bool last = n < kChunkBytes;  // the final chunk is always shorter than a whole one
    if (n > 0) source.readBuffer(buffers.plain.data(), n);
    unsigned long long sealedBytes = 0;
    crypto_secretstream_xchacha20poly1305_push(&state_->secrets.stream, buffers.sealed.data(), &sealedBytes,
                                               buffers.plain.data(), static_cast<unsigned long long>(n),
                                               prefix, kPrefixBytes,
                                               last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL
                                                    : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
    dest.write(buffers.sealed.data(), static_cast<int64_t>(sealedBytes));
    done += n;
    if (progress) ProgressStream::report(*progress, done, total);
    if (last) break;
  }
}

std::optional<Header> ReadHeader(std::span<const uint8_t> prefix, int64_t fileSize) {
  if (prefix.size() < static_cast<size_t>(kPrefixBytes) || prefix[2] != kVersion) return std::nullopt;
  Header h;
  h.cost.opsLimit = load32_le(prefix.data() + 3);
  h.cost.memLimitKiB = load32_le(prefix.data() + 7);
  if (!costAccepted(h.cost)) return std::nullopt;
  if (plainSizeOf(fileSize - kPrefixBytes) < 0) return std::nullopt;
  std::copy_n(prefix.data() + 11, kSaltBytes, h.salt.begin());
  std::copy_n(prefix.data() + 11 + kSaltBytes, kStreamHeaderBytes, h.streamHeader.begin());
  return h;
}

int64_t OpenInPlace(std::span<const uint8_t> prefix, const Header& header, std::span<uint8_t> buffer,
                    size_t chunksAt, std::string_view password, const ProgressHook* progress) {
  if (chunksAt > buffer.size()) throw ESealBroken();
  const int64_t chunkBytes = static_cast<int64_t>(buffer.size() - chunksAt);
  const int64_t plainSize = plainSizeOf(chunkBytes);
  if (prefix.size() != static_cast<size_t>(kPrefixBytes) || plainSize < 0 || !costAccepted(header.cost))
    throw ESealBroken();
  initSodium();
  Secrets s;
  deriveKey(s.key, password, header.salt.data(), header.cost, progress);
  if (crypto_secretstream_xchacha20poly1305_init_pull(&s.stream, header.streamHeader.data(), s.key) != 0)
    throw ESealBroken();
  sodium_memzero(s.key, sizeof s.key);

  // Chunk k's plain bytes go to k * kChunkBytes, wholly before chunk k + 1's
  // sealed bytes (which start kChunkOverhead * (k + 1) + chunksAt later): the
  // copy only ever covers sealed bytes already opened.
  ChunkBuffers scratch(std::max<int64_t>(std::min(plainSize, kChunkBytes), 1));
  uint8_t* const front = buffer.data();
  uint8_t* out = front;
  bool ok = true;
  try {
    if (progress) ProgressStream::report(*progress, 0, plainSize);
    const uint8_t* in = front + chunksAt;
    const uint8_t* const end = front + buffer.size();
    while (ok) {
      const int64_t left = end - in;
      const bool last = left < kSealedChunkBytes;
      const int64_t n = last ? left : kSealedChunkBytes;
      unsigned long long openedBytes = 0;
      unsigned char tag = 0;
      ok = crypto_secretstream_xchacha20poly1305_pull(&s.stream, scratch.plain.data(), &openedBytes, &tag, in,
                                                      static_cast<unsigned long long>(n), prefix.data(),
                                                      static_cast<unsigned long long>(prefix.size())) == 0 &&
           openedBytes == static_cast<unsigned long long>(n - kChunkOverhead) &&
           tag == (last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL
                        : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
      if (!ok) break;
      std::memcpy(out, scratch.plain.data(), static_cast<size_t>(openedBytes));
      in += n;
      out += openedBytes;
      if (progress) ProgressStream::report(*progress, out - front, plainSize);
      if (last) break;
    }
  } catch (...) {
    sodium_memzero(front, static_cast<size_t>(out - front));
    throw;
  }
  if (!ok) {
    sodium_memzero(front, static_cast<size_t>(out - front));
    throw ESealBroken();
  }
  return plainSize;
}

bool OpenUpToDamage(std::span<const uint8_t> file, std::string_view password, MemoryStream& plain,
                    const ProgressHook* progress) {
  if (file.size() < static_cast<size_t>(kPrefixBytes) || file[1] != kSealedFlag || file[2] != kVersion)
    throw ESealBroken();
  const std::span<const uint8_t> prefix = file.first(static_cast<size_t>(kPrefixBytes));
  const SealCost cost{load32_le(prefix.data() + 3), load32_le(prefix.data() + 7)};
  if (!costAccepted(cost)) throw ESealBroken();
  initSodium();
  Secrets s;
  deriveKey(s.key, password, prefix.data() + 11, cost, progress);
  if (crypto_secretstream_xchacha20poly1305_init_pull(&s.stream, prefix.data() + 11 + kSaltBytes, s.key) != 0)
    throw ESealBroken();
  sodium_memzero(s.key, sizeof s.key);

  ChunkBuffers buffers(kChunkBytes);
  const uint8_t* in = file.data() + kPrefixBytes;
  const uint8_t* const end = file.data() + file.size();
  plain.seek(plain.size());
  for (;;) {
    const int64_t n = std::min<int64_t>(end - in, kSealedChunkBytes);
    unsigned long long openedBytes = 0;
    unsigned char tag = 0;
    if (n < kChunkOverhead ||
        crypto_secretstream_xchacha20poly1305_pull(&s.stream, buffers.plain.data(), &openedBytes, &tag, in,
                                                   static_cast<unsigned long long>(n), prefix.data(),
                                                   static_cast<unsigned long long>(prefix.size())) != 0)
      return false;
    plain.write(buffers.plain.data(), static_cast<int64_t>(openedBytes));
    sodium_memzero(buffers.plain.data(), static_cast<size_t>(openedBytes));
    in += n;
    if (tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL) return in == end;
    if (tag != crypto_secretstream_xchacha20poly1305_TAG_MESSAGE) return false;
  }
}

}  // namespace SealedStream
}  // namespace kadrix
