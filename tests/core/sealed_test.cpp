// SPDX-License-Identifier: GPL-3.0-or-later
// The sealed mode: a known-answer file, round trips beside the compatible
// mode, a wrong password, and damage of every kind refused with the
// component unchanged.
//
// The salt and the stream header come from libsodium's random source; this
// executable installs a fixed source of its own (libsodium's hook for that,
// before its first use), so that a sealed file can be compared byte for byte.
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <new>
#include <thread>

#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "TestPaths.h"
#include "container/ECorruptFile.h"
#include "container/EOperationCancelled.h"
#include "container/QuavStreamCol.h"
#include "container/QuavStreamRoutines.h"
#include "container/SealedKey.h"
#include "container/SealedStream.h"
#include "container/SecretBytes.h"
#include "platform/Endian.h"
#include "platform/Exceptions.h"
#include "platform/FileStream.h"
#include "platform/MemoryStream.h"
#include "support/TestBytes.h"

namespace kadrix {
namespace {

using test::hexBytes;
using test::randomBytes;
using test::textBytes;
using Bytes = std::vector<uint8_t>;
using Entries = std::vector<std::pair<std::string, Bytes>>;

// --- A fixed random source: queued bytes first, then a counter pattern. ---
std::deque<uint8_t>& queuedRandom() {
  static std::deque<uint8_t> q;
  return q;
}
void fixedRandomBuf(void* out, size_t n) {
  static uint8_t counter = 0;
  auto* p = static_cast<uint8_t*>(out);
  for (size_t i = 0; i < n; ++i) {
    if (!queuedRandom().empty()) {
      p[i] = queuedRandom().front();
      queuedRandom().pop_front();
    } else {
      p[i] = counter++;
    }
  }
}
uint32_t fixedRandom32() {
  uint8_t b[4];
  fixedRandomBuf(b, 4);
  return load32_le(b);
}
const char* fixedRandomName() { return "fixed-for-tests"; }
randombytes_implementation fixedRandomSource = {fixedRandomName, fixedRandom32,  nullptr,
                                                nullptr,         fixedRandomBuf, nullptr};
const bool fixedRandomInstalled = randombytes_set_implementation(&fixedRandomSource) == 0;

void queueRandom(const Bytes& bytes) {
  // The library takes some random bytes of its own when it starts.
  if (sodium_init() < 0) std::abort();
  queuedRandom().clear();
  queuedRandom().insert(queuedRandom().end(), bytes.begin(), bytes.end());
}

// --- Helpers. ---
const SealCost kTestCost = SealCost::Lowest();
const std::string kPassword = "hasło-ünicode-пароль";  // UTF-8, taken whole

void add(TQuavStreams& q, const std::string& name, const Bytes& bytes) {
  MemoryStream s(bytes);
  q.AddStream(name, s);
}

Entries entriesOf(const TQuavStreams& q) {
  Entries out;
  for (size_t i = 0; i < q.StreamCount(); ++i) {
    const auto bytes = q.FindStream(q.StreamName(i));
    out.emplace_back(q.StreamName(i), std::vector<uint8_t>(bytes->begin(), bytes->end()));
  }
  return out;
}

Bytes save(TQuavStreams& q) {
  MemoryStream out;
  q.SaveToStream(out);
  return out.toVector();
}

// A component set to seal with the test cost.
void sealWith(TQuavStreams& q, bool compressed, const std::string& key = kPassword) {
  q.SetSealingCost(kTestCost);
  q.SetCompressed(compressed);
  q.SetSealed(true);
  q.SetKey(key);
}

Bytes sealedFile(const Entries& entries, bool compressed) {
  TQuavStreams q;
  sealWith(q, compressed);
  for (const auto& [name, bytes] : entries) add(q, name, bytes);
  return save(q);
}

// Three chunks and a bit: an entry of 150000 bytes.
const Entries kBig = {{"k#z5i3t", randomBytes(150000, 7)}, {"notes", textBytes(3000)}};

std::map<std::string, std::string> readVectors(const std::string& path) {
  std::map<std::string, std::string> fields;
  std::ifstream in(path);
  std::string line, last;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t colon = line.find(':');
    if (colon != std::string::npos && line[0] != ' ') {
      last = line.substr(0, colon);
      fields[last] = line.substr(colon + 1);
    } else {
      fields[last] += line;  // a continuation line
    }
  }
  return fields;
}

// Opens a sealed file with direct library calls, following docs/FORMAT.md
// rather than SealedStream: the layout is what the document says. Returns
// the plain payload, or nothing when anything fails.
std::optional<Bytes> openIndependently(const Bytes& file, const std::string& password) {
  constexpr size_t kPrefix = 51, kChunk = 65536, kAbytes = 17;
  if (file.size() < kPrefix + kAbytes || file[1] != 0x53 || file[2] != 1) return std::nullopt;
  const uint32_t ops = load32_le(&file[3]);
  const uint32_t memKiB = load32_le(&file[7]);
  uint8_t key[32];
  if (crypto_pwhash(key, sizeof key, password.data(), password.size(), &file[11], ops, size_t{memKiB} * 1024,
                    crypto_pwhash_ALG_ARGON2ID13) != 0)
    return std::nullopt;
  crypto_secretstream_xchacha20poly1305_state st;
  crypto_secretstream_xchacha20poly1305_init_pull(&st, &file[27], key);
  Bytes plain;
  size_t at = kPrefix;
  for (;;) {
    const size_t n = std::min(file.size() - at, kChunk + kAbytes);
    Bytes m(n);
    unsigned long long mlen = 0;
    unsigned char tag = 0;
    if (crypto_secretstream_xchacha20poly1305_pull(&st, m.data(), &mlen, &tag, &file[at], n, file.data(),
                                                   kPrefix) != 0)
      return std::nullopt;
    plain.insert(plain.end(), m.begin(), m.begin() + static_cast<std::ptrdiff_t>(mlen));
    at += n;
    if (tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL)
      return at == file.size() ? std::optional(plain) : std::nullopt;
    if (at == file.size()) return std::nullopt;
  }
}

TEST(SealedStream, RandomSourceIsTheFixedOne) {
  ASSERT_TRUE(fixedRandomInstalled);
  ASSERT_GE(sodium_init(), 0);
  EXPECT_STREQ(randombytes_implementation_name(), "fixed-for-tests");
}

TEST(SealedStream, KnownAnswerFile) {
  auto v = readVectors(std::string(KADRIX_TEST_DATA_DIR) + "/sealed_vectors.txt");
  const Bytes password = hexBytes(v["password"]);
  const std::string key(password.begin(), password.end());
  const Bytes entryBytes = hexBytes(v["entry"]);
  const Bytes expected = hexBytes(v["file"]);
  ASSERT_FALSE(expected.empty());

  TQuavStreams q;
  sealWith(q, false, key);
  q.SetSealingCost(
      {static_cast<uint32_t>(std::stoul(v["ops"])), static_cast<uint32_t>(std::stoul(v["memKiB"]))});
  add(q, v["name"].substr(1), entryBytes);
  Bytes random = hexBytes(v["salt"]);
  const Bytes streamHeader = hexBytes(v["stream header"]);
  random.insert(random.end(), streamHeader.begin(), streamHeader.end());
  queueRandom(random);
  EXPECT_EQ(save(q), expected);
  EXPECT_TRUE(queuedRandom().empty());

  // The layout as documented: the independent reader opens it to the entries block.
  const auto plain = openIndependently(expected, key);
  ASSERT_TRUE(plain);
  MemoryStream block(*plain);
  TQuavStreams stored;
  stored.SetCompressed(false);
  add(stored, v["name"].substr(1), entryBytes);
  MemoryStream storedFile;
  stored.SaveToStream(storedFile);
  EXPECT_EQ(Bytes(storedFile.data() + 2, storedFile.data() + storedFile.size()), *plain);

  TQuavStreams back;
  back.SetKey(key);
  MemoryStream in(expected);
  back.LoadFromStream(in);
  EXPECT_EQ(entriesOf(back), (Entries{{v["name"].substr(1), entryBytes}}));
}

TEST(SealedStream, ChunkedFilesFollowTheDocumentedLayout) {
  for (const bool compressed : {false, true}) {
    const Bytes file = sealedFile(kBig, compressed);
    EXPECT_EQ(file[0], compressed ? 0x26 : 0x20);
    EXPECT_EQ(file[1], SealedStream::kSealedFlag);
    EXPECT_EQ(load32_le(&file[3]), kTestCost.opsLimit);
    EXPECT_EQ(load32_le(&file[7]), kTestCost.memLimitKiB);
    const auto plain = openIndependently(file, kPassword);
    ASSERT_TRUE(plain) << compressed;
    EXPECT_EQ(static_cast<int64_t>(file.size()),
              SealedStream::SealedSize(static_cast<int64_t>(plain->size())));
    if (!compressed) {
      EXPECT_EQ(plain->size() / SealedStream::kChunkBytes, 2u);
    }
  }
}

TEST(SealedStream, RoundTripsBesideTheCompatibleMode) {
  enum class Mode { Plain, Encrypted, Sealed };
  for (const Mode mode : {Mode::Plain, Mode::Encrypted, Mode::Sealed}) {
    for (const bool compressed : {false, true}) {
      SCOPED_TRACE(testing::Message() << "mode " << int(mode) << " compressed " << compressed);
      TQuavStreams q;
      q.SetSealingCost(kTestCost);
      q.SetCompressed(compressed);
      q.SetEncrypted(mode == Mode::Encrypted);
      q.SetSealed(mode == Mode::Sealed);
      q.SetKey(mode == Mode::Encrypted ? "lato2026" : kPassword);
      for (const auto& [name, bytes] : kBig) add(q, name, bytes);
      const Bytes file = save(q);
      EXPECT_EQ(file[0], compressed ? 0x26 : 0x20);
      EXPECT_EQ(file[1], mode == Mode::Sealed ? 0x53 : mode == Mode::Encrypted ? 0x2A : 0x20);

      TQuavStreams back;
      back.SetKey("stale");
      std::vector<TQuavStreams::KeyMode> asked;
      back.SetOnAskForKey([&](TQuavStreams& sender) {
        asked.push_back(sender.KeyAskedFor());
        return sender.KeyAskedFor() == TQuavStreams::KeyMode::Sealed ? kPassword : std::string("lato2026");
      });
      MemoryStream in(file);
      back.LoadFromStream(in);
      EXPECT_EQ(entriesOf(back), kBig);
      EXPECT_EQ(back.Compressed(), compressed);
      EXPECT_EQ(back.Encrypted(), mode == Mode::Encrypted);
      EXPECT_EQ(back.Sealed(), mode == Mode::Sealed);
      if (mode == Mode::Plain) {
        EXPECT_TRUE(asked.empty());
        EXPECT_EQ(back.Key(), "stale");
      } else {
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0],
                  mode == Mode::Sealed ? TQuavStreams::KeyMode::Sealed : TQuavStreams::KeyMode::Encrypted);
      }
    }
  }
}

TEST(SealedStream, SealedMarkCarriesOverAndWinsOverTheCompatibleMode) {
  // A package opened sealed saves sealed again, also when the compatible
  // mode is asked for too; the key then read as the sealed mode's.
  TQuavStreams q;
  q.SetKey(kPassword);
  MemoryStream in(sealedFile({{"a", {1, 2, 3}}}, false));
  q.LoadFromStream(in);
  ASSERT_TRUE(q.Sealed());
  q.SetSealingCost(kTestCost);
  q.SetEncrypted(true);
  add(q, "b", {4});
  const Bytes again = save(q);
  EXPECT_EQ(again[1], SealedStream::kSealedFlag);
  EXPECT_EQ(openIndependently(again, kPassword).has_value(), true);
}

TEST(SealedStream, EmptyKeyIsRefusedBeforeAnythingIsWritten) {
  TQuavStreams q;
  sealWith(q, false, "");
  add(q, "a", {1});
  MemoryStream out;
  EXPECT_THROW(q.SaveToStream(out), Exception);
  EXPECT_EQ(out.size(), 0);

  const std::string path =
      (std::filesystem::temp_directory_path() / ("sealed_empty_" + std::to_string(::getpid()) + ".pak"))
          .string();
  test::writeFile(path, {9, 9, 9});
  EXPECT_THROW(q.SaveToFile(path), Exception);
  EXPECT_EQ(test::readFile(path), (Bytes{9, 9, 9}));
  std::filesystem::remove(path);
}

// What a refused load must leave: the earlier entries and every property.
struct Before {
  Entries entries = {{"stare", {7, 7}}};
  void arrange(TQuavStreams& q) const {
    for (const auto& [name, bytes] : entries) add(q, name, bytes);
    q.SetCompressed(false);
    q.SetEncrypted(true);
    q.SetSealed(false);
    q.SetKey("poprzednie");
  }
  void expectKept(const TQuavStreams& q) const {
    EXPECT_EQ(entriesOf(q), entries);
    EXPECT_FALSE(q.Compressed());
    EXPECT_TRUE(q.Encrypted());
    EXPECT_FALSE(q.Sealed());
    EXPECT_EQ(q.Key(), "poprzednie");
  }
};

// Loads file with key; returns whether it was refused as damaged, with
// OnCorrupt called exactly once, the key asked for at most once.
struct Refusal {
  bool corrupt = false;
  int reports = 0;
  int asked = 0;
};
Refusal loadRefused(const Bytes& file, const std::string& key) {
  const Before before;
  TQuavStreams q;
  before.arrange(q);
  Refusal r;
  q.SetOnCorrupt([&](TQuavStreams&) { ++r.reports; });
  q.SetOnAskForKey([&](TQuavStreams&) {
    ++r.asked;
    return key;
  });
  MemoryStream in(file);
  try {
    q.LoadFromStream(in);
  } catch (const ECorruptFile&) {
    r.corrupt = true;
  }
  before.expectKept(q);
  return r;
}

TEST(SealedStream, WrongPasswordIsReportedOnceAndChangesNothing) {
  for (const bool compressed : {false, true}) {
    const Bytes file = sealedFile(kBig, compressed);
    for (const std::string& wrong : {std::string("hasło"), std::string(""), kPassword + " "}) {
      const Refusal r = loadRefused(file, wrong);
      EXPECT_TRUE(r.corrupt);
      EXPECT_EQ(r.reports, 1);
      EXPECT_EQ(r.asked, 1);
    }
  }
}

TEST(SealedStream, DamageAnywhereIsRefusedAndChangesNothing) {
  const Bytes good = sealedFile(kBig, false);
  const size_t prefix = SealedStream::kPrefixBytes;
  const size_t chunk = SealedStream::kChunkBytes + SealedStream::kChunkOverhead;
  const size_t lastChunk = prefix + 2 * chunk;  // start of the final (third) chunk
  ASSERT_GT(good.size(), lastChunk + SealedStream::kChunkOverhead);
  ASSERT_TRUE(openIndependently(good, kPassword));

  auto flip = [&](size_t at, uint8_t mask = 0x01) {
    Bytes b = good;
    b[at] ^= mask;
    return b;
  };
  auto cut = [&](size_t size) {
    return Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
  };
  auto withCost = [&](uint32_t ops, uint32_t memKiB) {
    Bytes b = good;
    store32_le(&b[3], ops);
    store32_le(&b[7], memKiB);
    return b;
  };
  auto appended = [&](const Bytes& extra) {
    Bytes b = good;
    b.insert(b.end(), extra.begin(), extra.end());
    return b;
  };
  Bytes swapped = good;
  std::swap_ranges(swapped.begin() + prefix, swapped.begin() + prefix + chunk,
                   swapped.begin() + prefix + chunk);
  const Bytes finalChunk(good.begin() + lastChunk, good.end());
  const Bytes secondChunk(good.begin() + prefix + chunk, good.begin() + lastChunk);

  const struct {
    const char* what;
    Bytes file;
    bool asksForKey;
  } cases[] = {
      {"flag byte 0 says compressed", flip(0, 0x06), true},
      {"version", flip(2), false},
      {"ops field, within the caps", flip(3, 0x02), true},
      {"memory field, within the caps", flip(7, 0x10), true},
      {"salt", flip(11), true},
      {"stream header", flip(27 + 23), true},
      {"first chunk, its tag byte", flip(prefix), true},
      {"first chunk, inside", flip(prefix + 40000, 0x80), true},
      {"first chunk, its authenticator", flip(prefix + chunk - 1), true},
      {"last chunk, inside", flip(lastChunk + 5), true},
      {"final tag byte", flip(lastChunk), true},
      {"last chunk, its authenticator", flip(good.size() - 1), true},
      {"cut inside the last chunk", cut(good.size() - 1), true},
      {"cut to the first two chunks", cut(lastChunk), false},
      {"cut inside the first chunk", cut(prefix + 1000), true},
      {"cut to the header", cut(prefix), false},
      {"cut inside the header", cut(prefix - 1), false},
      {"one byte appended", appended({0}), true},
      {"a whole chunk appended", appended(secondChunk), true},
      {"the final chunk appended again", appended(finalChunk), true},
      {"first two chunks swapped", swapped, true},
      {"ops above the cap", withCost(SealedStream::kMaxOpsLimit + 1, kTestCost.memLimitKiB), false},
      {"ops of 5", withCost(5, kTestCost.memLimitKiB), false},
      {"ops of 16", withCost(16, kTestCost.memLimitKiB), false},
      {"16 passes over 1 GiB", withCost(16, 1u << 20), false},
      {"memory above the cap", withCost(kTestCost.opsLimit, SealedStream::kMaxMemLimitKiB + 1), false},
      {"memory of 4 GiB", withCost(kTestCost.opsLimit, 0xFFFFFFFF), false},
      {"ops of zero", withCost(0, kTestCost.memLimitKiB), false},
      {"memory under the least", withCost(kTestCost.opsLimit, kTestCost.memLimitKiB - 1), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Refusal r = loadRefused(c.file, kPassword);
    EXPECT_TRUE(r.corrupt);
    EXPECT_EQ(r.reports, 1);
    // A header refused as such never gets as far as asking for the key.
    EXPECT_EQ(r.asked, c.asksForKey ? 1 : 0);
  }
}

TEST(SealedStream, DefaultCostIsAtLeastModerate) {
  const SealCost d = SealCost::Default();
  EXPECT_GE(d.opsLimit, 3u);
  EXPECT_GE(d.memLimitKiB, 256u * 1024);
  EXPECT_EQ(TQuavStreams().SealingCost(), d);
  EXPECT_LE(d.opsLimit, SealedStream::kMaxOpsLimit);
  EXPECT_LE(d.memLimitKiB, SealedStream::kMaxMemLimitKiB);
}

// The dearest cost a file may state is libsodium's "sensitive" one; the
// program's own stays within it.
TEST(SealedKey, CapIsFourPassesOverOneGibibyte) {
  EXPECT_EQ(kMaxSealOpsLimit, crypto_pwhash_argon2id_OPSLIMIT_SENSITIVE);
  EXPECT_EQ(uint64_t{kMaxSealMemLimitKiB} * 1024, crypto_pwhash_argon2id_MEMLIMIT_SENSITIVE);
  const Bytes salt(kSealSaltBytes, 7);
  struct Case {
    const char* what;
    SealCost cost;
    size_t saltBytes;
  };
  const Case refused[] = {
      {"5 passes", {5, 8}, kSealSaltBytes},
      {"16 passes over 1 GiB", {16, 1u << 20}, kSealSaltBytes},
      {"1 GiB and 1 KiB", {1, (1u << 20) + 1}, kSealSaltBytes},
      {"no passes", {0, 8}, kSealSaltBytes},
      {"a salt one byte short", kTestCost, kSealSaltBytes - 1},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW(deriveSealedKey("haslo", std::span<const uint8_t>(salt.data(), c.saltBytes), c.cost),
                 ESealBroken);
  }
}

// Derived here or in a child process that may be stopped, the key is the
// same, and it is the key libsodium gives.
TEST(SealedKey, EveryWayGivesTheSameKey) {
  const Bytes salt = randomBytes(kSealSaltBytes, 3);
  Bytes expected(kSealKeyBytes);
  ASSERT_EQ(crypto_pwhash(expected.data(), expected.size(), "hasło", 6, salt.data(), kTestCost.opsLimit,
                          size_t{kTestCost.memLimitKiB} * 1024, crypto_pwhash_ALG_ARGON2ID13),
            0);
  const std::string wanted(expected.begin(), expected.end());
  const std::atomic<bool> goOn{false};
  int asked = 0;
  EXPECT_EQ(deriveSealedKey("hasło", salt, kTestCost).view(), wanted);
  EXPECT_EQ(deriveSealedKey("hasło", salt, kTestCost, &goOn).view(), wanted);
  EXPECT_EQ(
      deriveSealedKey("hasło", salt, kTestCost, std::function<bool()>([&] { return ++asked > 0; })).view(),
      wanted);
  EXPECT_GE(asked, 1);
  // The child is gone once the key is back.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
}

// A stop gives the derivation up at once, before it starts or in the middle
// of the dearest one a file may ask for; the child deriving it is gone when
// the call returns.
TEST(SealedKey, StopGivesUpAtOnce) {
  const Bytes salt(kSealSaltBytes, 1);
  const std::atomic<bool> stopped{true};
  EXPECT_THROW(deriveSealedKey("haslo", salt, SealCost{kMaxSealOpsLimit, kMaxSealMemLimitKiB}, &stopped),
               EOperationCancelled);
  std::atomic<bool> stop{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop = true;
  });
  EXPECT_THROW(deriveSealedKey("haslo", salt, SealCost{kMaxSealOpsLimit, kMaxSealMemLimitKiB}, &stop),
               EOperationCancelled);
  stopper.join();
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  // A progress hook that says stop while the sealer derives its key.
  TQuavStreams q;
  q.SetSealed(true);
  q.SetCompressed(false);
  q.SetKey(std::string("haslo"));
  q.SetSealingCost({kMaxSealOpsLimit, kMaxSealMemLimitKiB});
  q.SetOnProgress([](int64_t, int64_t) { return false; });
  MemoryStream out;
  EXPECT_THROW(q.SaveToStream(out), EOperationCancelled);
  EXPECT_EQ(out.size(), 0);
}

// Lack of memory while deriving the key is lack of memory, whichever way it
// is derived, also while a sealed file is opened: never a broken seal.
TEST(SealedKey, LackOfMemoryIsNoBrokenSeal) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit does not mix with the address sanitizer";
#else
  const Bytes salt(kSealSaltBytes, 1);
  const SealCost costly{1, 512u * 1024};  // 512 MiB
  TQuavStreams q;
  q.SetSealed(true);
  q.SetCompressed(false);
  q.SetKey(std::string("haslo"));
  q.SetSealingCost(costly);
  MemoryStream inner(textBytes(100));
  q.AddStream("k#z5i3t", inner);
  MemoryStream file;
  q.SaveToStream(file);
  q.ClearStreams();

  // Run in a child of the test, under an address-space limit far below the
  // cost; the exit status says what each way raised.
  const auto underLimit = [&](const std::function<void()>& attempt) {
    const pid_t pid = fork();
    if (pid == 0) {
      const rlimit limit{rlim_t{256} << 20, rlim_t{256} << 20};
      ::setrlimit(RLIMIT_AS, &limit);
      try {
        attempt();
      } catch (const std::bad_alloc&) {
        _exit(3);
      } catch (const ECorruptFile&) {
        _exit(2);
      } catch (...) {
        _exit(4);
      }
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  const std::atomic<bool> goOn{false};
  EXPECT_EQ(underLimit([&] { deriveSealedKey("haslo", salt, costly); }), 3);
  EXPECT_EQ(underLimit([&] { deriveSealedKey("haslo", salt, costly, &goOn); }), 3);
  EXPECT_EQ(underLimit([&] {
              TQuavStreams reader;
              reader.SetKey(std::string("haslo"));
              file.seek(0);
              reader.LoadFromStream(file);
            }),
            3);
  EXPECT_EQ(underLimit([&] {
              q.AddStream("k#z5i3t", inner);
              MemoryStream out;
              q.SaveToStream(out);
            }),
            3);
#endif
}

// The flags the kernel keeps for the mapping that holds address ("lo":
// locked in memory, "dd": left out of core dumps), from /proc/self/smaps.
std::string mappingFlags(const void* address) {
  std::ifstream smaps("/proc/self/smaps");
  const auto at = reinterpret_cast<uintptr_t>(address);
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    uintptr_t from = 0, to = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2 && line.find(':') > line.find(' ')) {
      inside = from <= at && at < to;
    } else if (inside && line.starts_with("VmFlags:")) {
      return line.substr(8) + " ";
    }
  }
  return {};
}

// A secret lives in a guarded block: left out of core dumps, locked in
// memory where the limit allows, fenced at its end, handed over by a move
// without a copy, and the string it came in is wiped.
TEST(SecretBytes, LivesInAGuardedBlockAndLeavesNoCopyBehind) {
  std::string typed = "lato2026 i jeszcze trochę, by nie zmieścić się w krótkim napisie";
  const std::string expected = typed;
  const char* typedBytes = typed.data();
  const size_t typedCapacity = typed.capacity();
  SecretBytes secret(std::move(typed));
  EXPECT_TRUE(typed.empty());
  EXPECT_EQ(std::string(typedBytes, typedCapacity), std::string(typedCapacity, '\0'));
  EXPECT_TRUE(secret == expected);
  EXPECT_FALSE(secret == expected.substr(1));
  EXPECT_FALSE(secret == std::string(expected.size(), 'x'));

  const std::string flags = mappingFlags(secret.data());
  EXPECT_NE(flags.find(" dd "), std::string::npos) << flags;
  // Locked where the limit allows it; the sanitizers' runtimes make mlock
  // do nothing.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  rlimit lockable{};
  if (getrlimit(RLIMIT_MEMLOCK, &lockable) == 0 && lockable.rlim_cur >= 65536) {
    EXPECT_NE(flags.find(" lo "), std::string::npos) << flags;
  }
#endif

  const char* block = secret.data();
  SecretBytes moved(std::move(secret));
  EXPECT_EQ(moved.data(), block);
  EXPECT_TRUE(secret.empty());
  SecretBytes second = moved.copy();
  EXPECT_NE(second.data(), moved.data());
  EXPECT_TRUE(second == expected);
  second.reset();
  EXPECT_TRUE(second.empty());
  EXPECT_NE(second.data(), nullptr);  // C interfaces take no null pointer

  // The byte past the end is a page no one may touch.
  EXPECT_DEATH(
      {
        volatile const char past = moved.data()[moved.size()];
        (void)past;
      },
      "");
}

}  // namespace
}  // namespace kadrix
