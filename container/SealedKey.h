// SPDX-License-Identifier: GPL-3.0-or-later
// SealedKey: the key of the sealed mode, derived from the password with
// Argon2id (docs/FORMAT.md, "Sealed mode"), and the cost a file may ask for.
//
// deriveSealedKey is the one place the key is derived; the sealed stream
// reads and writes through it, and the window calls it off its own thread.
//
// Stopping: Argon2id cannot be interrupted from inside, and a file may ask
// for a gigabyte and several seconds. Given a stop request, the derivation
// runs in a child process of its own, and a stop kills that child at once:
// its memory is given back there and then, and nothing goes on working in
// the background (a thread left to finish would hold the memory and the
// processor until it did, and a second attempt would stack on the first).
// The child's only output is the 32 key bytes, through a pipe read at once
// and wiped. The child dies with its parent. Without a stop request the key
// is derived on the calling thread. Both ways give the same key.
//
// Errors:
//   - a cost outside the caps, or a salt that is not 16 bytes: ESealBroken
//     (an ECorruptFile of the Sealed layer; nothing is allocated for it);
//   - the memory the cost asks for is not there: std::bad_alloc, never a
//     broken seal, so lack of memory is never taken for a wrong password;
//   - a stop asked for (before or during the derivation): EOperationCancelled.
// An empty password is derived like any other (the sealer refuses it itself).
//
// Secrets: the key is handed back as SecretBytes; every other copy (the
// child's, the pipe's buffer read) is wiped. The password is only read.
//
// Thread safety: may run on several threads at once.
#pragma once

// Standard
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

// Local
#include "container/ECorruptFile.h"
#include "container/SecretBytes.h"

namespace kadrix {

// A sealed payload that does not open: wrong password, damage, or a header
// this program refuses.
class ESealBroken : public ECorruptFile {
 public:
  ESealBroken() : ECorruptFile(CorruptLayer::Sealed) {}
};

// The cost of deriving the key, as stored in the file.
struct SealCost {
  uint32_t opsLimit = 0;     // Argon2id passes
  uint32_t memLimitKiB = 0;  // Argon2id memory, in KiB

  // What the program seals with: libsodium's moderate cost (3 passes, 256 MiB).
  static SealCost Default();
  // The cheapest cost the key derivation accepts; for tests and fuzzing only.
  static SealCost Lowest();
  friend bool operator==(const SealCost&, const SealCost&) = default;
};

// Dearest cost a file may state (libsodium's "sensitive" cost): more is
// taken for damage, so that no file can make a password try cost more.
inline constexpr uint32_t kMaxSealOpsLimit = 4;
inline constexpr uint32_t kMaxSealMemLimitKiB = 1u << 20;  // 1 GiB
// Bytes of the salt and of the key.
inline constexpr size_t kSealSaltBytes = 16;
inline constexpr size_t kSealKeyBytes = 32;

// Whether cost lies within [SealCost::Lowest(), the caps above].
bool sealCostAccepted(SealCost cost);

// The 32-byte key for password (its bytes, taken whole) and salt at cost.
// stop, when given, is watched while the key is derived (see above).
SecretBytes deriveSealedKey(std::string_view password, std::span<const uint8_t> salt, SealCost cost,
                            const std::atomic<bool>* stop = nullptr);

// The same, asking keepGoing every few hundredths of a second whether to go
// on (false stops it as a stop request does); an empty keepGoing derives on
// the calling thread. For a progress hook that may stop the work.
SecretBytes deriveSealedKey(std::string_view password, std::span<const uint8_t> salt, SealCost cost,
                            const std::function<bool()>& keepGoing);

}  // namespace kadrix
