// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: recovering damaged package files (store/Salvage.h).
//
// Input: one byte of choices, then the rest (R).
// - Choice 0: R is a package file as it is, salvaged under kFuzzKey. A
//   sealed file's stated cost is lowered to the cheapest first, and a
//   compressed stored payload's stated size cut to kMaxStated, so that each
//   run stays fast (the fuzzer steers the rest).
// - Choice 1, 2, 3: R is the plain entries block of a package; it is saved
//   in the compatible encryption (1), sealed at the cheapest cost (2), or
//   compressed and sealed (3) under kFuzzKey, then damaged where the next
//   two bytes of the choices say (a cut there, or a bit flipped), and
//   salvaged.
// Whatever the input: no crash, no leak, no read out of bounds; every
// picture said to be recovered decodes without a warning and has a number of
// its own; a sealed file hands out only bytes that authenticate, so every
// picture it recovers is the sealed payload's bytes at its place.
#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "container/QuavStreamCol.h"
#include "container/QuavStreamRoutines.h"
#include "container/SealedStream.h"
#include "platform/Endian.h"
#include "platform/JpegImage.h"
#include "platform/MemoryStream.h"
#include "store/Salvage.h"

namespace {

using kadrix::MemoryStream;
using kadrix::Salvage;
using kadrix::SalvagedPicture;
using kadrix::TQuavStreams;

const std::string kFuzzKey = "fuzz-hasło";
constexpr int32_t kMaxStated = 1 << 16;
constexpr int64_t kMaxOutput = 1 << 20;

void check(bool ok) {
  if (!ok) std::abort();
}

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

Salvage salvage(const std::vector<uint8_t>& file) {
  return Salvage(
      MemoryStream(file), [](TQuavStreams::KeyMode) { return kFuzzKey; }, kMaxOutput);
}

// Checks the pictures recovered; for a sealed payload (plain, the payload
// before sealing, or nullptr), that each one's bytes are the payload's bytes
// at its place: only what authenticated was handed out.
void checkRecovered(const Salvage& s, const std::vector<uint8_t>* plain) {
  int64_t count = 0;
  std::set<int32_t> numbers;
  for (const SalvagedPicture& p : s.pictures()) {
    check(p.lastNumber >= p.number);
    check(numbers.insert(p.number).second);
    if (p.state != SalvagedPicture::State::Recovered) continue;
    const auto bytes = s.bytesOf(p);
    check(!bytes.empty());
    kadrix::JpegImage jpeg;
    jpeg.loadFromBytes(bytes);
    check(jpeg.decodesCleanly());
    ++count;
    if (plain != nullptr) {
      check(p.at >= 0 && p.at + p.size <= static_cast<int64_t>(plain->size()));
      check(std::equal(bytes.begin(), bytes.end(), plain->begin() + p.at));
    }
  }
  check(s.recoveredCount() == count);
}

void capStated(std::vector<uint8_t>& bytes, size_t offset) {
  if (bytes.size() < offset + 4) return;
  const int32_t stated = kadrix::loadI32_le(bytes.data() + offset);
  if (stated <= kMaxStated) return;
  kadrix::store32_le(bytes.data() + offset, static_cast<uint32_t>(stated) & (kMaxStated - 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    randombytes_set_implementation(&fixedSource);
    return sodium_init() >= 0;
  }();
  check(ready);
  if (size < 3) return 0;
  const int choice = data[0] & 3;
  const size_t damageAt = static_cast<size_t>(data[1]) << 8 | data[2];
  std::vector<uint8_t> rest(data + 3, data + size);

  if (choice == 0) {
    if (rest.size() >= 2 && rest[1] == kadrix::SealedStream::kSealedFlag && rest.size() >= 11) {
      const kadrix::SealCost lowest = kadrix::SealCost::Lowest();
      kadrix::store32_le(rest.data() + 3, lowest.opsLimit);
      kadrix::store32_le(rest.data() + 7, lowest.memLimitKiB);
    } else if (rest.size() >= 2 && rest[0] == 0x26 && rest[1] != 0x2A) {
      capStated(rest, 2);
    }
    checkRecovered(salvage(rest), nullptr);
    return 0;
  }

  // A package file made from R, then damaged.
  MemoryStream entries(rest);
  std::vector<uint8_t> file;
  MemoryStream out;
  if (choice == 1) {
    file = {0x20, 0x2A};
    MemoryStream enciphered(rest);
    if (rest.empty()) return 0;
    kadrix::QuavStreamRoutines::EncryptStream(enciphered, kFuzzKey);
    const auto bytes = enciphered.toVector();
    file.insert(file.end(), bytes.begin(), bytes.end());
  } else {
    const bool compress = choice == 3;
    MemoryStream plain;
    if (compress) {
      if (rest.size() > kMaxStated) return 0;
      kadrix::QuavStreamRoutines::CompressStream(entries, plain);
    } else {
      plain.write(rest.data(), static_cast<int64_t>(rest.size()));
    }
    plain.seek(0);
    kadrix::SealedStream::Sealer sealer(
        {static_cast<uint8_t>(compress ? 0x26 : 0x20), kadrix::SealedStream::kSealedFlag}, kFuzzKey,
        kadrix::SealCost::Lowest());
    sealer.Seal(plain, out, nullptr);
    file = out.toVector();
  }
  checkRecovered(salvage(file), choice >= 2 ? &rest : nullptr);
  if (data[0] & 4) {
    file.resize(std::min(file.size(), damageAt));
  } else if (!file.empty()) {
    file[damageAt % file.size()] ^= static_cast<uint8_t>(1u << (data[0] >> 5));
  }
  checkRecovered(salvage(file), choice >= 2 ? &rest : nullptr);
  return 0;
}
