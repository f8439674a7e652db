// SPDX-License-Identifier: GPL-3.0-or-later
// SealedStream: the sealed payload of a container file. The key comes from
// the password through Argon2id; the payload is cut into chunks, each one
// encrypted and authenticated (XChaCha20-Poly1305 in a chained stream), the
// last one marked final. docs/FORMAT.md lays the bytes out.
//
// What it promises: a payload opens only whole and unaltered, under the
// password it was sealed with. A changed bit anywhere in the two flag bytes,
// the header or the chunks, a cut, chunks swapped, and bytes added after the
// final chunk are all refused before a single opened byte is handed back.
// A wrong password cannot be told from damage.
//
// Errors: a payload that does not open raises ESealBroken, an ECorruptFile of
// the Sealed layer (the container turns it into its own damaged-file report).
// A header that states a cost beyond the caps, an unknown version or a
// payload too short for its last chunk is refused before anything is
// allocated for it. Sealing raises EKeyWithoutBytes for an empty password
// and std::invalid_argument for a cost outside the caps (a fault of the
// caller); stream errors pass through. Whenever the key is derived (sealing,
// opening, recovering), the memory the cost asks for not being there raises
// std::bad_alloc, never ESealBroken: it says nothing of the file.
// EOperationCancelled from a progress hook passes through as it is; while
// the key is derived under a progress hook, the hook is asked every few
// hundredths of a second, and a stop gives the derivation up at once
// (SealedKey.h).
//
// Secrets: the derived key and the chunk state are wiped (sodium_memzero)
// when a Sealer is destroyed or an open ends, whatever the way out; opened
// bytes of a payload that fails part way are wiped too. The password is only
// read, never kept.
//
// Randomness: the salt and the stream header come from libsodium's random
// source. Tests that need fixed bytes install their own source through
// libsodium's documented hook (randombytes_set_implementation) before its
// first use; nothing in the program does.
//
// Thread safety: free functions and separate Sealer objects may be used on
// several threads at once.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "container/ECorruptFile.h"
#include "container/ProgressStream.h"
#include "container/SealedKey.h"
#include "container/SecretBytes.h"

namespace kadrix {

class Stream;
class MemoryStream;

namespace SealedStream {

// Byte 1 of a sealed container file.
constexpr uint8_t kSealedFlag = 0x53;  // 'S'
// Format version in the first header byte.
constexpr uint8_t kVersion = 1;
// Bytes of the file before the first chunk: the two flag bytes, the version,
// the cost (two 32-bit fields), the salt and the stream header.
constexpr int64_t kSaltBytes = 16;
constexpr int64_t kStreamHeaderBytes = 24;
constexpr int64_t kPrefixBytes = 2 + 1 + 4 + 4 + kSaltBytes + kStreamHeaderBytes;
// Plain bytes in every chunk but the last (which holds 0 to kChunkBytes - 1),
// and the bytes each chunk gains when sealed.
constexpr int64_t kChunkBytes = 65536;
constexpr int64_t kChunkOverhead = 17;
// Dearest cost a file may state: more is taken for damage (SealedKey.h).
constexpr uint32_t kMaxOpsLimit = kMaxSealOpsLimit;
constexpr uint32_t kMaxMemLimitKiB = kMaxSealMemLimitKiB;

// Bytes a sealed payload of plainSize bytes takes in the file, prefix included.
int64_t SealedSize(int64_t plainSize);

// Seals one payload: derives the key when constructed, then writes the prefix
// and the chunks.
class Sealer {
 public:
  // flags are the file's two first bytes (byte 1 must be kSealedFlag); they
  // are bound to the payload with the rest of the prefix. Derives the key
  // from password (its bytes, taken whole) with cost. Throws EKeyWithoutBytes
  // for an empty password, std::invalid_argument for a cost outside what a
  // reader accepts, and std::bad_alloc when the memory is not there. With a
  // progress hook, a stop it asks for during the derivation raises
  // EOperationCancelled.
  Sealer(std::array<uint8_t, 2> flags, std::string_view password, SealCost cost,
         const ProgressHook* progress = nullptr);
  ~Sealer();
  Sealer(const Sealer&) = delete;
  Sealer& operator=(const Sealer&) = delete;

  // Writes the whole sealed payload: the prefix (flag bytes included), then
  // source from its position to its end in chunks. Once per Sealer.
  void Seal(Stream& source, Stream& dest, const ProgressHook* progress);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The fields of a sealed file's prefix.
struct Header {
  SealCost cost;
  std::array<uint8_t, kSaltBytes> salt{};
  std::array<uint8_t, kStreamHeaderBytes> streamHeader{};
};

// Reads the prefix of a sealed file (flag bytes included) of fileSize bytes in
// all; nothing when the version is unknown, the cost is outside
// [SealCost::Lowest(), kMaxOpsLimit / kMaxMemLimitKiB], or the file is too
// short to hold a final chunk, or its size cannot be cut into chunks.
std::optional<Header> ReadHeader(std::span<const uint8_t> prefix, int64_t fileSize);

// Opens the sealed chunks of a file in place. buffer holds them from byte
// chunksAt on (what lies before is the caller's); their prefix, the
// kPrefixBytes of the file before them, is passed apart, and its header has
// passed ReadHeader. Each chunk is authenticated, then opened, into a chunk
// buffer of its own and copied to the front of buffer, over sealed bytes
// already used: no second block the payload's size is needed. Returns the
// plain size; the plain bytes are buffer's first ones. When a chunk does not
// authenticate, or the final one is not found at the very end, the plain
// bytes written so far are wiped and ESealBroken thrown; buffer's other bytes
// are then undefined.
int64_t OpenInPlace(std::span<const uint8_t> prefix, const Header& header, std::span<uint8_t> buffer,
                    size_t chunksAt, std::string_view password, const ProgressHook* progress);

// Opens a sealed file as far as it authenticates, for recovering a damaged
// one. file is the whole file, flag bytes included. The prefix is read as
// ReadHeader reads it, but without the size rule (a cut file breaks it); then
// the chunks are pulled in order, each a whole chunk long or what is left,
// and each one's plain bytes are appended to plain (at its end) only once it
// has authenticated. It stops at the first chunk that does not, or at the
// final chunk. Returns true when the final chunk opened and ended the file
// exactly, as Open requires. Throws ESealBroken, with nothing appended, when
// the prefix is refused (std::bad_alloc when the key's memory is not there). Never hands out a byte
// that was not authenticated; the plain copy of a chunk is wiped. The key's
// derivation is told to progress as work of unknown length, (0, 0), and
// stops when it returns false (EOperationCancelled).
bool OpenUpToDamage(std::span<const uint8_t> file, std::string_view password, MemoryStream& plain,
                    const ProgressHook* progress = nullptr);

}  // namespace SealedStream

}  // namespace kadrix
