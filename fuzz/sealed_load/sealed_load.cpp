// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: loading sealed container files, with the wrong key and the
// right one.
//
// Input: one byte of choices, then the rest (R).
// - Wrong key: R, with byte 1 set to the sealed flag, is loaded as a sealed
//   file under kFuzzKey. A stated cost within the caps but dearer than
//   kMaxFuzzCost is lowered first so that each run stays fast; a cost beyond
//   the caps is left alone, and must be refused before the key is asked for.
//   Such a file almost never opens: it must be refused once, as damage, with
//   every property kept, unless it happens to open (then it is checked like
//   the right-key case).
// - Right key: R is taken as the plain payload of a stored or compressed
//   container (byte 0 of the choices says which); it is sealed under kFuzzKey
//   at the lowest cost and loaded back. The load must end exactly as loading
//   the same payload unsealed does (same entries, or refused the same way),
//   so the fuzzer steers the bytes that reach the codec and the entries
//   reader through the sealed path. Then one bit of the sealed file, at a
//   place the input chooses, is flipped (or the file cut there): that load
//   must always be refused, with the properties kept.
// Anything else is a finding (abort).
#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "container/ECorruptFile.h"
#include "container/QuavStreamCol.h"
#include "container/SealedStream.h"
#include "platform/Endian.h"
#include "platform/Exceptions.h"
#include "platform/MemoryStream.h"

namespace {

using kadrix::MemoryStream;
using kadrix::SealCost;
using kadrix::TQuavStreams;
namespace SealedStream = kadrix::SealedStream;

const std::string kFuzzKey = "fuzz-hasło";
constexpr uint32_t kMaxFuzzOps = 2;
constexpr uint32_t kMaxFuzzMemKiB = 64;
constexpr int32_t kMaxStated = 1 << 16;

// Fixed randomness, so every run of an input takes the same path.
void fixedBuf(void* out, size_t n) {
  static uint8_t counter = 0;
  auto* p = static_cast<uint8_t*>(out);
  for (size_t i = 0; i < n; ++i) p[i] = counter++;
}
uint32_t fixedRandom() {
  uint8_t b[4];
  fixedBuf(b, 4);
  return kadrix::load32_le(b);
}
const char* fixedName() { return "fixed-for-fuzzing"; }
randombytes_implementation fixedSource = {fixedName, fixedRandom, nullptr, nullptr, fixedBuf, nullptr};
const bool fixedInstalled = randombytes_set_implementation(&fixedSource) == 0;

void check(bool ok) {
  if (!ok) std::abort();
}

// Cuts a compressed payload's stated size (4 bytes at offset) to kMaxStated.
void capStatedSize(std::vector<uint8_t>& bytes, size_t offset) {
  if (bytes.size() < offset + 4) return;
  uint32_t u = kadrix::load32_le(&bytes[offset]);
  if (static_cast<int32_t>(u) <= kMaxStated) return;
  kadrix::store32_le(&bytes[offset], u & (kMaxStated - 1));
}

// The one entry a component holds before each load.
const std::vector<std::pair<std::string, std::vector<uint8_t>>> kEarlier = {{"stary", {1, 2}}};

struct Outcome {
  enum Kind { Loaded, Corrupt, OtherError } kind = Loaded;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> entries;
  bool compressed = false, encrypted = false, sealed = false;
  bool operator==(const Outcome& o) const { return kind == o.kind && entries == o.entries; }
};

// Loads file into a component holding one earlier entry; checks what every
// load must keep.
Outcome load(const std::vector<uint8_t>& file, int* askedOut = nullptr) {
  TQuavStreams q;
  q.SetCompressed(true);
  q.SetEncrypted(true);
  q.SetSealed(false);
  q.SetKey("stare");
  MemoryStream old(std::vector<uint8_t>{1, 2});
  q.AddStream("stary", old);
  int corrupt = 0, asked = 0;
  q.SetOnCorrupt([&](TQuavStreams&) { ++corrupt; });
  q.SetOnAskForKey([&](TQuavStreams& sender) {
    ++asked;
    check(sender.KeyAskedFor() == TQuavStreams::KeyMode::Sealed || file[1] == 0x2A);
    return kFuzzKey;
  });
  Outcome r;
  MemoryStream src(file);
  try {
    q.LoadFromStream(src);
  } catch (const kadrix::ECorruptFile&) {
    r.kind = Outcome::Corrupt;
    check(corrupt == 1);
  } catch (const kadrix::Exception&) {
    r.kind = Outcome::OtherError;
    check(corrupt == 0);
  }
  if (askedOut) *askedOut = asked;
  check(asked <= 1);
  if (r.kind != Outcome::Loaded) check(q.Compressed() && q.Encrypted() && !q.Sealed() && q.Key() == "stare");
  for (size_t i = 0; i < q.StreamCount(); ++i) {
    const auto bytes = q.FindStream(q.StreamName(i));
    r.entries.emplace_back(q.StreamName(i), std::vector<uint8_t>(bytes->begin(), bytes->end()));
  }
  r.compressed = q.Compressed();
  r.encrypted = q.Encrypted();
  r.sealed = q.Sealed();
  if (r.kind == Outcome::Loaded) check(corrupt == 0);
  return r;
}

void wrongKey(std::vector<uint8_t> file) {
  if (file.size() < 2) return;
  file[1] = SealedStream::kSealedFlag;
  bool withinCaps = false;
  if (file.size() >= 11) {
    const uint32_t ops = kadrix::load32_le(&file[3]);
    const uint32_t mem = kadrix::load32_le(&file[7]);
    const SealCost lowest = SealCost::Lowest();
    withinCaps = ops >= lowest.opsLimit && ops <= SealedStream::kMaxOpsLimit && mem >= lowest.memLimitKiB &&
                 mem <= SealedStream::kMaxMemLimitKiB;
    if (withinCaps) {
      kadrix::store32_le(&file[3], std::min(ops, kMaxFuzzOps));
      kadrix::store32_le(&file[7], std::min(mem, kMaxFuzzMemKiB));
    }
  }
  int asked = 0;
  const Outcome r = load(file, &asked);
  if (!withinCaps) check(r.kind == Outcome::Corrupt && asked == 0);
  if (r.kind == Outcome::Corrupt) check(r.entries == kEarlier);
  if (r.kind == Outcome::Loaded) check(r.sealed && !r.encrypted);
}

void rightKey(uint8_t choices, const std::vector<uint8_t>& payload, size_t where) {
  const bool compressed = choices & 1;
  std::vector<uint8_t> plain = payload;
  if (compressed) capStatedSize(plain, 0);

  // The same payload, stored unsealed: what the sealed load must match.
  std::vector<uint8_t> unsealed(plain.size() + 2);
  unsealed[0] = compressed ? 0x26 : 0x20;
  unsealed[1] = 0x20;
  std::copy(plain.begin(), plain.end(), unsealed.begin() + 2);
  const Outcome expected = load(unsealed);

  MemoryStream source(plain);
  MemoryStream sealedOut;
  SealedStream::Sealer sealer({unsealed[0], SealedStream::kSealedFlag}, kFuzzKey, SealCost::Lowest());
  sealer.Seal(source, sealedOut, nullptr);
  const std::vector<uint8_t> sealed = sealedOut.toVector();

  const Outcome got = load(sealed);
  check(got == expected);
  if (got.kind == Outcome::Loaded) check(got.sealed && !got.encrypted && got.compressed == compressed);

  // One bit flipped anywhere but byte 1 (which would make it another kind of
  // file), or the file cut: always refused.
  std::vector<uint8_t> damaged = sealed;
  const size_t at = 2 + where % (damaged.size() - 2);
  if (choices & 2) {
    damaged.resize(at);
  } else if (at >= 3 && at < 11) {
    // A cost field: only its lowest bit, so that the changed cost stays
    // cheap (a dearer one within the caps is derived before it is refused,
    // which is right but slow).
    damaged[at < 7 ? 3 : 7] ^= 0x01;
  } else {
    damaged[at] ^= static_cast<uint8_t>(1u << ((choices >> 2) & 7));
  }
  const Outcome refused = load(damaged);
  check(refused.kind == Outcome::Corrupt && refused.entries == kEarlier);
  std::vector<uint8_t> flag0 = sealed;
  flag0[0] ^= 0x06;  // 0x20 <-> 0x26: the compression flag is bound too
  const Outcome refused0 = load(flag0);
  check(refused0.kind == Outcome::Corrupt && refused0.entries == kEarlier);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  check(fixedInstalled);
  if (size < 1) return 0;
  const uint8_t choices = data[0];
  std::vector<uint8_t> rest(data + 1, data + size);
  if (choices & 0x80) {
    wrongKey(rest);
  } else {
    size_t where = 0;
    for (uint8_t b : rest) where = where * 31 + b;
    rightKey(choices, rest, where);
  }
  return 0;
}
