// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: TQuavStreams::LoadFromStream on arbitrary container files.
//
// The input is a container file. It is loaded as it is; when byte 1 marks it
// as encrypted it is loaded a second time with its payload first encrypted
// under kFuzzKey (the component's Key), so that the fuzzer steers the bytes
// the container sees after decryption rather than ciphertext. A compressed
// payload's stated size is cut to 64 KiB where the fuzzer controls it, to keep
// each run fast; a compressed and encrypted input is not loaded raw, since its
// deciphered size field is noise that only makes the run slow.
//
// Every load either succeeds or raises a kadrix::Exception; OnCorrupt is
// called at most once and only together with ECorruptFile; a load that fails
// leaves the three properties alone; a load that succeeds saves and loads back
// to the same entries. Anything else is a finding.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "container/ECorruptFile.h"
#include "container/QuavStreamCol.h"
#include "container/QuavStreamRoutines.h"
#include "platform/Exceptions.h"
#include "platform/MemoryStream.h"

namespace {

using kadrix::MemoryStream;
using kadrix::TQuavStreams;

const std::string kFuzzKey = "fuzz";
constexpr int32_t kMaxStated = 1 << 16;
constexpr int64_t kMaxRoundTrip = 1 << 16;

void check(bool ok) {
  if (!ok) std::abort();
}

// Cuts a compressed payload's stated size (4 bytes at offset) to kMaxStated.
void capStatedSize(std::vector<uint8_t>& bytes, size_t offset) {
  if (bytes.size() < offset + 4) return;
  uint32_t u = static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
               static_cast<uint32_t>(bytes[offset + 2]) << 16 |
               static_cast<uint32_t>(bytes[offset + 3]) << 24;
  if (static_cast<int32_t>(u) <= kMaxStated) return;
  u &= kMaxStated - 1;
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(u >> (8 * i));
}

struct Snapshot {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> entries;
  int64_t total = 0;
  explicit Snapshot(const TQuavStreams& q) {
    for (size_t i = 0; i < q.StreamCount(); ++i) {
      const auto bytes = q.FindStream(q.StreamName(i));
      entries.emplace_back(q.StreamName(i), std::vector<uint8_t>(bytes->begin(), bytes->end()));
      total += static_cast<int64_t>(bytes->size());
    }
  }
  bool operator==(const Snapshot& o) const { return entries == o.entries; }
};

void loadOnce(const std::vector<uint8_t>& file) {
  TQuavStreams q;
  q.SetCompressed(true);
  q.SetEncrypted(false);
  q.SetKey(kFuzzKey);
  int corrupt = 0;
  q.SetOnCorrupt([&](TQuavStreams&) { ++corrupt; });
  MemoryStream src(file);
  try {
    q.LoadFromStream(src);
  } catch (const kadrix::ECorruptFile&) {
    check(corrupt == 1);
    check(q.Compressed() && !q.Encrypted() && q.Key() == kFuzzKey);
    return;
  } catch (const kadrix::Exception&) {
    check(corrupt == 0);
    check(q.Compressed() && !q.Encrypted() && q.Key() == kFuzzKey);
    return;
  }
  check(corrupt == 0);
  check(q.Compressed() == (file[0] == 0x26) && q.Encrypted() == (file[1] == 0x2A));

  const Snapshot loaded(q);
  if (loaded.total > kMaxRoundTrip) return;
  MemoryStream saved;
  q.SaveToStream(saved);
  TQuavStreams back;
  back.SetKey(kFuzzKey);
  back.LoadFromStream(saved);
  check(Snapshot(back) == loaded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(data, data + size);
  const bool compressed = size >= 1 && file[0] == 0x26;
  const bool encrypted = size >= 2 && file[1] == 0x2A;

  if (!encrypted) {
    if (compressed) capStatedSize(file, 2);
    loadOnce(file);
    return 0;
  }
  if (!compressed) loadOnce(file);

  // The payload as the plain bytes of an encrypted file.
  std::vector<uint8_t> plain(file.begin() + 2, file.end());
  if (compressed) capStatedSize(plain, 0);
  MemoryStream payload(plain);
  kadrix::QuavStreamRoutines::EncryptStream(payload, kFuzzKey);
  std::vector<uint8_t> sealed{file[0], file[1]};
  sealed.insert(sealed.end(), payload.data(), payload.data() + payload.size());
  loadOnce(sealed);
  return 0;
}
