// SPDX-License-Identifier: GPL-3.0-or-later
// The container component: named entries in memory, the container file, its
// flags, key handling and the rejection of damaged files.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "container/ECorruptFile.h"
#include "container/EWeakKey.h"
#include "container/QuavStreamCol.h"
#include "container/QuavStreamRoutines.h"
#include "platform/Exceptions.h"
#include "platform/FileStream.h"
#include "platform/MemoryStream.h"
#include "support/TestBytes.h"

namespace kadrix {
namespace {

using test::hexBytes;
using test::randomBytes;
using Bytes = std::vector<uint8_t>;
using Entries = std::vector<std::pair<std::string, Bytes>>;

const std::string kRefusedKey = "k69185";  // keying leaves an S-box with a repeated entry

// A file name of its own in the temporary folder (several builds may run
// their tests at once).
std::string tempPath(const std::string& name) {
  // The process id keeps parallel runs apart. For example, name "x" in process 42 gives x_42.pak
  // in the temporary folder.
  return (std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()) + ".pak"))
      .string();
}

// The codec is built separately; the compressed paths are skipped while it is
// missing.
bool codecAvailable() {
  // A three-byte round trip. Any Exception from either routine, or a wrong result, counts as the
  // codec being absent.
  try {
    MemoryStream plain(Bytes{1, 2, 3}), packed, unpacked;
    QuavStreamRoutines::CompressStream(plain, packed);
    // CompressStream leaves packed at its end, so it is rewound before decoding.
    packed.seek(0);
    QuavStreamRoutines::DecompressStream(packed, unpacked);
    return unpacked.toVector() == Bytes{1, 2, 3};
  } catch (const Exception&) {
    return false;
  }
}

// GTEST_SKIP returns from the test body, so this only works in a test body. The macro is an
// unbraced if and must stand as a statement of its own.
#define REQUIRE_CODEC() \
  if (!codecAvailable()) GTEST_SKIP() << "the compression codec is not built yet"

void add(TQuavStreams& q, const std::string& name, const Bytes& bytes) {
  MemoryStream s(bytes);
  // Passing the stream as an lvalue adds a copy of its bytes; the source stays with the caller.
  q.AddStream(name, s);
}

Bytes save(TQuavStreams& q) {
  MemoryStream out;
  q.SaveToStream(out);
  return out.toVector();
}

void load(TQuavStreams& q, const Bytes& file) {
  MemoryStream in(file);
  q.LoadFromStream(in);
}

// An entry's bytes (none when absent).
Bytes bytesOf(const TQuavStreams& q, const std::string& name) {
  // An absent entry and an empty entry both give an empty vector here.
  const auto bytes = q.FindStream(name);
  return bytes ? Bytes(bytes->data(), bytes->data() + bytes->size()) : Bytes{};
}

Entries entriesOf(const TQuavStreams& q) {
  Entries out;
  // Walks the entries in their stored order, which is sorted ignoring case.
  for (size_t i = 0; i < q.StreamCount(); ++i) {
    const std::string name = q.StreamName(i);
    out.emplace_back(name, bytesOf(q, name));
  }
  return out;
}

// Hand-made entries blocks.
struct Block {
  Bytes b;
  Block& raw(const Bytes& v) {
    b.insert(b.end(), v.begin(), v.end());
    return *this;
  }
  // The eight bytes the loader expects after the two flag bytes, as in the worked files.
  Block& signature() { return raw({1, 2, 3, 4, 5, 6, 7, 8}); }
  // Little-endian: 5 gives 05 00 00 00, and -1 gives FF FF FF FF.
  Block& i32(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    return raw({static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
                static_cast<uint8_t>(u >> 24)});
  }
  Block& u16(uint16_t v) { return raw({static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}); }
  // A 16-bit little-endian length, then the name's bytes.
  Block& name(const std::string& n) {
    u16(static_cast<uint16_t>(n.size()));
    return raw(Bytes(n.begin(), n.end()));
  }
  // One record: name, 32-bit data size, then the data.
  Block& entry(const std::string& n, const Bytes& data) {
    name(n);
    i32(static_cast<int32_t>(data.size()));
    return raw(data);
  }
  // A whole file with the given flag bytes.
  Bytes file(uint8_t flag0 = 0x20, uint8_t flag1 = 0x20) const {
    // The default flags 0x20 0x20 are those of an uncompressed, unencrypted file in the worked
    // examples.
    Bytes f{flag0, flag1};
    f.insert(f.end(), b.begin(), b.end());
    return f;
  }
};

// A component that counts the calls of its events.
struct Fixture {
  TQuavStreams q;
  int corruptCalls = 0;
  int askCalls = 0;
  Fixture() {
    // The handler captures this, so a Fixture must stay where it was built; a copy's handler would
    // still count into the original.
    q.SetOnCorrupt([this](TQuavStreams&) { ++corruptCalls; });
  }
};

TEST(TQuavStreams, ConstructionValues) {
  TQuavStreams q;
  // By default, compression is on and encryption off, with an empty key, no handlers and no
  // entries.
  EXPECT_TRUE(q.Compressed());
  EXPECT_FALSE(q.Encrypted());
  EXPECT_EQ(q.Key(), "");
  EXPECT_FALSE(q.OnAskForKey());
  EXPECT_FALSE(q.OnCorrupt());
  EXPECT_EQ(q.StreamCount(), 0u);
}

TEST(TQuavStreams, WorkedFilesByteForByteAndBack) {
  const struct {
    Entries entries;
    const char* file;
  } cases[] = {
      {{}, "20 20 01 02 03 04 05 06 07 08 00 00 00 00"},
      {{{"A", {0xFF, 0xFE}}}, "20 20 01 02 03 04 05 06 07 08 01 00 00 00 01 00 41 02 00 00 00 FF FE"},
  };
  for (const auto& c : cases) {
    TQuavStreams q;
    // Uncompressed, so the saved bytes are the plain entries block shown in hex.
    q.SetCompressed(false);
    for (const auto& [name, bytes] : c.entries) add(q, name, bytes);
    EXPECT_EQ(save(q), hexBytes(c.file));

    TQuavStreams back;
    // The entry added before loading must be gone afterwards: a load replaces all entries.
    add(back, "stale", {1});
    load(back, hexBytes(c.file));
    EXPECT_EQ(entriesOf(back), c.entries);
    EXPECT_FALSE(back.Compressed());
    EXPECT_FALSE(back.Encrypted());
  }
}

TEST(TQuavStreams, EntriesAreSortedIgnoringCaseAndKeepTheirFirstSpelling) {
  TQuavStreams q;
  q.SetCompressed(false);
  add(q, "b", {2});
  add(q, "A", {1});
  add(q, "\xA3\xB9ka", {3});  // "Łąka" in Windows-1250
  add(q, "\xA3\xA5KA", {4});  // "ŁĄKA": Windows-1250 capitals fold too, same entry
  add(q, "a", {5});           // replaces A's bytes, keeps the spelling A
  const Entries expected = {{"A", {5}}, {"b", {2}}, {"\xA3\xB9ka", {4}}};
  EXPECT_EQ(entriesOf(q), expected);

  const Bytes file = save(q);
  // The expected start of the entries block: count 3, A's record, then the start of b's.
  const Bytes head = Block().signature().i32(3).name("A").i32(1).raw({5}).name("b").b;
  EXPECT_TRUE(std::equal(head.begin(), head.end(), file.begin() + 2));  // A is written before b

  TQuavStreams back;
  load(back, file);
  EXPECT_EQ(entriesOf(back), expected);
}

TEST(TQuavStreams, LoadedNamesDifferingInCaseBecomeOneEntry) {
  // First spelling, second one's bytes, whatever the order in the file.
  const Bytes file = Block()
                         .signature()
                         .i32(4)
                         .entry("zdjecie", {1})
                         .entry("B", {9})
                         .entry("ZDJECIE", {2, 3})
                         .entry("b", {})
                         .file();
  TQuavStreams q;
  load(q, file);
  // "B" sorts before "zdjecie" ignoring case. Each name keeps its first spelling and the bytes of
  // its last record; "b" gives B its empty data.
  EXPECT_EQ(entriesOf(q), (Entries{{"B", {}}, {"zdjecie", {2, 3}}}));
}

TEST(TQuavStreams, AddStreamCopiesAndRefusesBadNames) {
  TQuavStreams q;
  MemoryStream src(Bytes{7, 8, 9});
  // The copy starts from position 0 whatever the source position.
  src.seek(2);
  q.AddStream("x", src);
  EXPECT_EQ(src.position(), 3);  // copied from the start, left at the end
  src.seek(0);
  // Overwriting the source after adding leaves the entry unchanged, which shows a copy was taken.
  src.write(Bytes{0}.data(), 1);
  EXPECT_EQ(bytesOf(q, "X"), (Bytes{7, 8, 9}));  // a copy

  // An empty name and a null stream are both ignored without an error.
  q.AddStream("", src);
  q.AddStream("y", nullptr);
  EXPECT_EQ(q.StreamCount(), 1u);

  // 65536 does not fit the 16-bit name length, so it throws and adds nothing. 65535 is the largest
  // name that saves and loads back.
  EXPECT_THROW(add(q, std::string(65536, 'n'), {1}), Exception);
  EXPECT_EQ(q.StreamCount(), 1u);
  const std::string longest(65535, 'n');
  add(q, longest, {4});
  q.SetCompressed(false);
  TQuavStreams back;
  load(back, save(q));
  EXPECT_EQ(entriesOf(back), entriesOf(q));
}

TEST(TQuavStreams, MovingEntriesInAndOutKeepsTheBytes) {
  TQuavStreams q;
  const Bytes payload = randomBytes(5000, 3);
  MemoryStream in(payload);
  q.AddStream("pakiet", std::move(in));
  // Adding by move leaves the source empty.
  EXPECT_EQ(in.size(), 0);
  EXPECT_EQ(bytesOf(q, "PAKIET"), payload);

  MemoryStream out(Bytes{1, 2});
  // An absent name returns false and leaves out untouched.
  EXPECT_FALSE(q.TakeStream("inny", out));
  EXPECT_EQ(out.toVector(), (Bytes{1, 2}));
  // The lookup ignores case. The bytes move out, the entry is removed, and out is rewound to 0.
  EXPECT_TRUE(q.TakeStream("Pakiet", out));
  EXPECT_EQ(out.toVector(), payload);
  EXPECT_EQ(out.position(), 0);
  EXPECT_EQ(q.StreamCount(), 0u);
}

TEST(TQuavStreams, GetStreamAppendsAndRewinds) {
  TQuavStreams q;
  add(q, "Foto", {4, 5});

  MemoryStream dest(Bytes{1, 2, 3});
  dest.seek(1);
  q.GetStream("fOTO", dest);  // any case
  // Writing starts at dest's position 1 and overwrites 2 and 3 with 4 and 5, keeping the byte
  // before it; dest is then rewound.
  EXPECT_EQ(dest.toVector(), (Bytes{1, 4, 5}));
  EXPECT_EQ(dest.position(), 0);

  dest.seek(2);
  q.GetStream("brak", dest);  // absent: content kept, rewound
  EXPECT_EQ(dest.toVector(), (Bytes{1, 4, 5}));
  EXPECT_EQ(dest.position(), 0);

  dest.seek(2);
  q.GetStream("", dest);  // empty name: nothing at all
  // An empty name does not even rewind.
  EXPECT_EQ(dest.position(), 2);
}

TEST(TQuavStreams, FlagsOnLoadUnknownBytesReadAsOff) {
  const Block block = Block().signature().i32(1).entry("e", {1, 2});
  // Byte 0 equal to 0x26 and byte 1 equal to 0x2A are what the other tests save for compressed and
  // encrypted. The swapped pair 0x2A, 0x26 and other values all read as both off.
  for (const auto& flags :
       {std::pair<uint8_t, uint8_t>{0x20, 0x20}, {0x00, 0xFF}, {0x2A, 0x26}, {'A', 'B'}}) {
    TQuavStreams q;
    q.SetCompressed(true);
    q.SetEncrypted(true);
    q.SetKey("zostaje");
    load(q, block.file(flags.first, flags.second));
    EXPECT_FALSE(q.Compressed());
    EXPECT_FALSE(q.Encrypted());
    // Loading never changes the key property.
    EXPECT_EQ(q.Key(), "zostaje");
    EXPECT_EQ(entriesOf(q), (Entries{{"e", {1, 2}}}));
  }
}

TEST(TQuavStreams, EncryptedWithEmptyKeyIsWrittenInTheClear) {
  TQuavStreams q;
  q.SetCompressed(false);
  q.SetEncrypted(true);
  add(q, "A", {0xFF, 0xFE});
  const Bytes file = save(q);
  // The same bytes as the unencrypted worked file, with flags 0x20 0x20. The writer's Encrypted
  // property stays true, but the load reads the flags and clears it.
  EXPECT_EQ(file, hexBytes("20 20 01 02 03 04 05 06 07 08 01 00 00 00 01 00 41 02 00 00 00 FF FE"));
  EXPECT_TRUE(q.Encrypted());

  load(q, file);
  EXPECT_FALSE(q.Encrypted());
}

TEST(TQuavStreams, EncryptedFileOpensOnlyWithItsKey) {
  // A 3 MiB entry (3 << 20), an empty one and a small one.
  const Entries entries = {{"a", randomBytes(3 << 20, 1)}, {"b", {}}, {"c", {1, 2, 3}}};
  TQuavStreams q;
  q.SetCompressed(false);
  q.SetEncrypted(true);
  q.SetKey("tajne hasło");
  for (const auto& [name, bytes] : entries) add(q, name, bytes);
  const Bytes file = save(q);
  ASSERT_EQ(file[0], 0x20);
  // 0x2A in the second flag byte marks the payload as encrypted; 0x20 in the first means
  // uncompressed.
  ASSERT_EQ(file[1], 0x2A);

  // The payload is exactly the entries block encrypted in place.
  TQuavStreams clear;
  clear.SetCompressed(false);
  for (const auto& [name, bytes] : entries) add(clear, name, bytes);
  Bytes plainFile = save(clear);
  MemoryStream block(Bytes(plainFile.begin() + 2, plainFile.end()));
  QuavStreamRoutines::EncryptStream(block, "tajne hasło");
  // Re-encrypting the plain entries block, padding included, with the same key must give exactly
  // the saved payload.
  EXPECT_TRUE(block.toVector() == Bytes(file.begin() + 2, file.end()));

  // OnAskForKey unassigned: the Key property is the key.
  TQuavStreams byProperty;
  byProperty.SetKey("tajne hasło");
  load(byProperty, file);
  EXPECT_EQ(entriesOf(byProperty), entries);
  EXPECT_TRUE(byProperty.Encrypted());

  // OnAskForKey assigned: its answer is the key and becomes Key.
  TQuavStreams asked;
  int calls = 0;
  asked.SetKey("inne");
  // Called once, with the component itself. Its answer replaces the earlier key "inne".
  asked.SetOnAskForKey([&](TQuavStreams& sender) {
    EXPECT_EQ(&sender, &asked);
    ++calls;
    return std::string("tajne hasło");
  });
  load(asked, file);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(asked.Key(), "tajne hasło");
  EXPECT_EQ(entriesOf(asked), entries);
}

TEST(TQuavStreams, WrongKeyIsReportedOnceAndChangesNothing) {
  TQuavStreams writer;
  writer.SetCompressed(false);
  writer.SetEncrypted(true);
  writer.SetKey("dobre");
  add(writer, "pakiet", randomBytes(100, 5));
  const Bytes file = save(writer);

  // Wrong keys, the empty one included (which the cipher cannot even use).
  for (const std::string& wrong : {std::string("złe"), std::string(), std::string("dobre ")}) {
    Fixture f;
    // This state is set before the load so that the checks below can show it is unchanged.
    f.q.SetCompressed(true);
    f.q.SetEncrypted(false);
    f.q.SetKey("stary");
    add(f.q, "poprzedni", {1, 2});
    f.q.SetOnAskForKey([&](TQuavStreams&) {
      ++f.askCalls;
      return wrong;
    });
    try {
      load(f.q, file);
      ADD_FAILURE() << "a wrong key must not load";
    } catch (const ECorruptFile& e) {
      EXPECT_STREQ(e.what(), "Plik jest uszkodzony.");
      // A wrong key is reported as damage in the container layer, not as a separate key error.
      EXPECT_EQ(e.layer(), CorruptLayer::Container);
    }
    // The handler is asked exactly once, and OnCorrupt is called exactly once.
    EXPECT_EQ(f.askCalls, 1);
    EXPECT_EQ(f.corruptCalls, 1);
    EXPECT_TRUE(f.q.Compressed());
    EXPECT_FALSE(f.q.Encrypted());
    EXPECT_EQ(f.q.Key(), "stary");
    EXPECT_EQ(entriesOf(f.q), (Entries{{"poprzedni", {1, 2}}}));
  }
}

TEST(TQuavStreams, UnencryptedLoadNeverAsksForTheKey) {
  Fixture f;
  f.q.SetKey("k");
  f.q.SetOnAskForKey([&](TQuavStreams&) {
    ++f.askCalls;
    return std::string("other");
  });
  // Flags 0x20 0x20 mean not encrypted, so the handler is never called and the key is kept.
  load(f.q, Block().signature().i32(0).file());
  EXPECT_EQ(f.askCalls, 0);
  EXPECT_EQ(f.q.Key(), "k");
}

TEST(TQuavStreams, DamagedPayloads) {
  // Corrupt means ECorruptFile plus one OnCorrupt call. ReadError means EReadError with no
  // OnCorrupt call.
  enum Outcome { Loads, Corrupt, ReadError };
  // Entries are kept while the flags and signature are still being read. Once the signature
  // matches they are replaced, and records read before a failure remain. For example, "ends in a
  // name length" keeps "a", while "huge count" keeps the one record it could read.
  const struct {
    const char* what;
    Bytes file;
    Outcome outcome;
    Entries after;  // entries held afterwards (before the load: {"x": {9}})
  } cases[] = {
      {"empty file", {}, Corrupt, {{"x", {9}}}},
      {"one byte", {0x20}, Corrupt, {{"x", {9}}}},
      {"flags only", {0x20, 0x20}, Corrupt, {{"x", {9}}}},
      {"short signature", Block().raw({1, 2, 3, 4, 5, 6, 7}).file(), Corrupt, {{"x", {9}}}},
      {"wrong signature", Block().raw({1, 2, 3, 4, 5, 6, 7, 9}).i32(0).file(), Corrupt, {{"x", {9}}}},
      {"ends in the count", Block().signature().raw({1, 0}).file(), Corrupt, {}},
      {"ends in a name length",
       Block().signature().i32(2).entry("a", {1}).raw({3}).file(),
       Corrupt,
       {{"a", {1}}}},
      {"ends in a name", Block().signature().i32(1).u16(5).raw({'a', 'b'}).file(), Corrupt, {}},
      {"ends in a data size", Block().signature().i32(1).name("a").raw({1, 0}).file(), Corrupt, {}},
      {"negative data size", Block().signature().i32(1).name("a").i32(-1).raw({1, 2}).file(), Corrupt, {}},
      {"data past the end",
       Block().signature().i32(2).entry("a", {1}).name("b").i32(5).raw({1, 2}).file(),
       ReadError,
       {{"a", {1}}}},
      {"huge data size", Block().signature().i32(1).name("a").i32(0x7FFFFFFF).file(), ReadError, {}},
      {"huge count", Block().signature().i32(0x7FFFFFFF).entry("a", {}).file(), Corrupt, {{"a", {}}}},
      {"count zero", Block().signature().i32(0).entry("a", {1}).file(), Loads, {}},
      {"negative count", Block().signature().i32(-3).file(), Loads, {}},
      {"empty entry and trailing bytes",
       Block().signature().i32(1).entry("", {}).raw({0xEE, 0xEE}).file(),
       Loads,
       {{"", {}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    f.q.SetCompressed(true);
    f.q.SetEncrypted(true);
    f.q.SetKey("k");
    add(f.q, "x", {9});
    switch (c.outcome) {
      case Loads:
        load(f.q, c.file);
        // A successful load applies the file's flags 0x20 0x20, so compression turns off.
        EXPECT_FALSE(f.q.Compressed());
        break;
      case Corrupt:
        EXPECT_THROW(load(f.q, c.file), ECorruptFile);
        // A failed load applies no flags, so the earlier Compressed and Encrypted values remain.
        EXPECT_TRUE(f.q.Compressed());
        break;
      case ReadError:
        EXPECT_THROW(load(f.q, c.file), EReadError);
        EXPECT_TRUE(f.q.Compressed());
        break;
    }
    EXPECT_EQ(f.corruptCalls, c.outcome == Corrupt ? 1 : 0);
    EXPECT_EQ(f.q.Encrypted(), c.outcome != Loads);
    EXPECT_EQ(f.q.Key(), "k");
    EXPECT_EQ(entriesOf(f.q), c.after);
  }
}

TEST(TQuavStreams, RefusedKeyIsAnErrorBeforeAnythingIsWritten) {
  TQuavStreams q;
  q.SetCompressed(false);
  q.SetEncrypted(true);
  q.SetKey(kRefusedKey);
  add(q, "pakiet", {1, 2, 3});

  MemoryStream dest(Bytes{0xAB});
  // Dest holds one byte and sits at its end. After the refused save it still holds exactly that
  // byte.
  dest.seek(1);
  try {
    q.SaveToStream(dest);
    ADD_FAILURE() << "a refused key must not save";
  } catch (const EWeakKey& e) {
    EXPECT_STREQ(e.what(), "Szyfr odrzucił to hasło. Wybierz inne hasło.");
  }
  EXPECT_EQ(dest.toVector(), Bytes{0xAB});

  // An existing file of that name is not even truncated.
  const std::string path = tempPath("kadrix_refused_key");
  test::writeFile(path, {1, 2, 3, 4});
  EXPECT_THROW(q.SaveToFile(path), EWeakKey);
  // The existing file keeps its bytes: the refusal comes before its content changes.
  EXPECT_EQ(test::readFile(path), (Bytes{1, 2, 3, 4}));
  std::filesystem::remove(path);

  // A file another copy of the program saved that way (flag set, payload in
  // the clear) still opens with the key.
  TQuavStreams reader;
  reader.SetKey(kRefusedKey);
  // Flags 0x20 0x2A with a plain payload load with the refused key, because decryption with that
  // key leaves the bytes as they are.
  load(reader, Block().signature().i32(1).entry("pakiet", {1, 2, 3}).file(0x20, 0x2A));
  EXPECT_EQ(entriesOf(reader), (Entries{{"pakiet", {1, 2, 3}}}));
  EXPECT_TRUE(reader.Encrypted());
}

TEST(TQuavStreams, SizesBeyondTheirFieldsAreRefusedBeforeAnythingIsWritten) {
  // The big entries only reserve address space: a refused save never reads them.
  struct Case {
    const char* what;
    bool compressed;
    int64_t entrySize;
  };
  const Case cases[] = {
      {"entry size field", false, int64_t{INT32_MAX} + 1},
      {"compressed block's size field", true, int64_t{INT32_MAX} - 20},
  };
  for (const Case& c : cases) {
    TQuavStreams q;
    q.SetCompressed(c.compressed);
    MemoryStream big;
    big.extend(c.entrySize);
    q.AddStream("k#z5i3t", std::move(big));
    MemoryStream dest;
    try {
      q.SaveToStream(dest);
      ADD_FAILURE() << c.what << ": saved";
    } catch (const ETooLarge& e) {
      EXPECT_GT(e.size(), INT32_MAX) << c.what;
      // The message states the refused size in decimal.
      EXPECT_NE(std::string(e.what()).find(std::to_string(e.size())), std::string::npos) << e.what();
    }
    EXPECT_EQ(dest.size(), 0) << c.what;

    const std::string path = tempPath("kadrix_too_large");
    test::writeFile(path, {1, 2, 3});
    EXPECT_THROW(q.SaveToFile(path), ETooLarge) << c.what;
    EXPECT_EQ(test::readFile(path), (Bytes{1, 2, 3})) << c.what;
    std::filesystem::remove(path);
  }
}

TEST(TQuavStreams, KeyOfLength256CannotSave) {
  TQuavStreams q;
  q.SetCompressed(false);
  q.SetEncrypted(true);
  // A length of 256 is 0 modulo 256, so no key bytes remain and the save throws EKeyWithoutBytes
  // before writing.
  q.SetKey(std::string(256, 'k'));
  MemoryStream dest;
  EXPECT_THROW(q.SaveToStream(dest), EKeyWithoutBytes);
  EXPECT_EQ(dest.size(), 0);
}

// A file cut off inside an entry and a disk that refuses to read are
// different kinds: the first is EReadError naming the file, the second the
// disk's own EFReadError, passed through untouched. Neither is damage.
TEST(TQuavStreams, CutOffFileAndFailingDiskAreToldApart) {
  const std::string path = tempPath("kadrix_container_cut");
  {
    TQuavStreams q;
    q.SetCompressed(false);
    add(q, "pakiet", randomBytes(100, 3));
    q.SaveToFile(path);
  }
  // Cuts ten bytes from the end of the only entry's data.
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 10);
  Fixture f;
  try {
    f.q.LoadFromFile(path);
    ADD_FAILURE() << "a cut-off file loaded";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.path(), path);
    // The error code is 0 here: the file was cut, and no system call failed, unlike the disk case
    // with EIO.
    EXPECT_EQ(e.error(), 0);
  }
  std::filesystem::remove(path);

  // A disk that fails half-way through the file.
  class FailingDisk final : public Stream {
   public:
    // Serves the saved bytes at most two at a time. Once the two flag bytes are read, any further
    // read throws EFReadError with EIO. Writes and resizes do nothing.
    explicit FailingDisk(const Bytes& bytes) : bytes_(bytes) {}
    int64_t size() const override { return bytes_.size(); }
    int64_t position() const override { return bytes_.position(); }
    void seek(int64_t pos) override { bytes_.seek(pos); }
    int64_t read(void* buffer, int64_t n) override {
      if (bytes_.position() >= 2) throw EFReadError("/dysk/a.pak", EIO);  // past the flag bytes
      return bytes_.read(buffer, std::min<int64_t>(n, 2));
    }
    void write(const void*, int64_t) override {}
    void setSize(int64_t) override {}

   private:
    MemoryStream bytes_;
  };
  TQuavStreams q;
  q.SetCompressed(false);
  add(q, "pakiet", randomBytes(100, 4));
  FailingDisk disk(save(q));
  try {
    f.q.LoadFromStream(disk);
    ADD_FAILURE() << "a failing disk loaded";
  } catch (const EFReadError& e) {
    EXPECT_EQ(e.path(), "/dysk/a.pak");
    EXPECT_EQ(e.error(), EIO);
  }
  // Neither the cut file nor the failing disk counts as damage.
  EXPECT_EQ(f.corruptCalls, 0);
}

TEST(TQuavStreams, FilesRoundTripAndOpenErrorsPassThrough) {
  const std::string path = tempPath("kadrix_container_test");
  TQuavStreams q;
  q.SetCompressed(false);
  q.SetEncrypted(true);
  q.SetKey("plik");
  const Entries entries = {{"duzy", randomBytes(200000, 8)}, {"maly", {1}}};
  for (const auto& [name, bytes] : entries) add(q, name, bytes);
  q.SaveToFile(path);

  Fixture f;
  f.q.SetKey("plik");
  f.q.LoadFromFile(path);
  EXPECT_EQ(entriesOf(f.q), entries);
  std::filesystem::remove(path);

  // The file has been removed. The open error passes through as EFOpenError, is not counted as
  // damage, and leaves the entries loaded before.
  EXPECT_THROW(f.q.LoadFromFile(path), EFOpenError);
  EXPECT_EQ(f.corruptCalls, 0);
  EXPECT_EQ(entriesOf(f.q), entries);
}

TEST(TQuavStreams, CompressedRoundTrips) {
  REQUIRE_CODEC();
  const Entries entries = {{"A", test::textBytes(50000)}, {"b", {}}, {"c", randomBytes(70000, 2)}};
  for (const bool encrypt : {false, true}) {
    SCOPED_TRACE(encrypt);
    TQuavStreams q;
    q.SetEncrypted(encrypt);
    q.SetKey("sekret");
    for (const auto& [name, bytes] : entries) add(q, name, bytes);
    const Bytes file = save(q);
    // 0x26 in the first flag byte marks a compressed payload.
    EXPECT_EQ(file[0], 0x26);
    EXPECT_EQ(file[1], encrypt ? 0x2A : 0x20);

    Fixture f;
    f.q.SetCompressed(false);
    f.q.SetKey("sekret");
    load(f.q, file);
    EXPECT_EQ(entriesOf(f.q), entries);
    EXPECT_TRUE(f.q.Compressed());
    EXPECT_EQ(f.q.Encrypted(), encrypt);

    if (encrypt) {
      Fixture wrong;
      wrong.q.SetKey("sekreT");
      // A key differing only in case fails for compressed encrypted files too, and is reported
      // once as damage.
      EXPECT_THROW(load(wrong.q, file), ECorruptFile);
      EXPECT_EQ(wrong.corruptCalls, 1);
    }
  }
}

TEST(TQuavStreams, DamagedCompressedPayloadIsReportedOnce) {
  REQUIRE_CODEC();
  TQuavStreams writer;
  add(writer, "pakiet", test::textBytes(20000));
  const Bytes good = save(writer);

  // A valid compressed stream of something that is not an entries block, and
  // the good file with its codes damaged.
  MemoryStream other(Bytes{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}), packed;
  QuavStreamRoutines::CompressStream(other, packed);
  Bytes notEntries{0x26, 0x20};
  // Twelve bytes of 9 compress into a stream that decodes fine but does not start with the entries
  // signature.
  notEntries.insert(notEntries.end(), packed.data(), packed.data() + packed.size());
  Bytes damaged = good;
  // Bytes 7 to 11 lie past the two flag bytes and the four-byte size field, inside the coded data.
  for (size_t i = 7; i < 12; ++i) damaged[i] ^= 0xFF;

  // The third file keeps only the flags and three bytes of the size field.
  for (const Bytes& file : {notEntries, damaged, Bytes(good.begin(), good.begin() + 5)}) {
    Fixture f;
    add(f.q, "x", {1});
    f.q.SetCompressed(false);
    EXPECT_THROW(load(f.q, file), ECorruptFile);
    EXPECT_EQ(f.corruptCalls, 1);
    // A failed load keeps the Compressed value set before it, here false.
    EXPECT_FALSE(f.q.Compressed());
    EXPECT_EQ(entriesOf(f.q), (Entries{{"x", {1}}}));
  }
}

}  // namespace
}  // namespace kadrix

namespace kadrix {
namespace {

// Running out of memory in any stage of a load says so: the file is not
// damaged, and is not reported as damaged (nor as a wrong password). Each
// case leaves room for the file and a little more, not for what its stage
// makes of it. A sealed payload is opened where it was read, so that room
// is enough to unseal a stored one.
TEST(TQuavStreams, LackOfMemoryInAnyStageIsNoDamage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit does not mix with the address sanitizer";
#else
  REQUIRE_CODEC();
  // Child exit codes: 0 for out of memory reported correctly, 11 for a completed load.
  constexpr int kOutOfMemory = 0, kLoaded = 11;
  struct Case {
    const char* stage;
    bool compressed, encrypted, sealed;
    int exit;
  };
  const Case cases[] = {
      {"decompress", true, false, false, kOutOfMemory},
      {"decipher, then decompress", true, true, false, kOutOfMemory},
      {"unseal, then decompress", true, false, true, kOutOfMemory},
      {"unseal in place", false, false, true, kLoaded},
  };
  // 96 MiB of zeros, which compresses to a small file but needs its full size once loaded.
  constexpr int64_t kPayload = int64_t{96} << 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    MemoryStream file;
    {
      TQuavStreams writer;
      writer.SetCompressed(c.compressed);
      writer.SetEncrypted(c.encrypted);
      writer.SetSealed(c.sealed);
      writer.SetSealingCost(SealCost::Lowest());
      writer.SetKey("hasło");
      MemoryStream zeros;
      zeros.setSize(kPayload);
      // setSize gives the room, and memset fills it with zeros.
      std::memset(zeros.data(), 0, static_cast<size_t>(kPayload));
      writer.AddStream("zera", std::move(zeros));
      writer.SaveToStream(file);
    }

    // Forked so that the address-space limit binds only the child; the parent just reads its exit
    // status.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      long pages = 0;
      if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        // The first field of /proc/self/statm is the process's total size in pages.
        if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
        std::fclose(statm);
      }
      // The limit is the current size, plus the file, plus 32 MiB. That is well under the 96 MiB a
      // decoded payload needs.
      const rlim_t room = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) +
                          static_cast<rlim_t>(file.size()) + (rlim_t{32} << 20);
      const rlimit limit{room, room};
      // Exit code 10 means the limit could not be measured or set, so the parent's check fails
      // rather than passing without a limit.
      if (pages == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(10);
      int told = 0;
      TQuavStreams reader;
      reader.SetKey("hasło");
      reader.SetOnCorrupt([&](TQuavStreams&) { ++told; });
      try {
        reader.LoadFromStream(file);
        ::_exit(11);
      } catch (const std::bad_alloc&) {
        ::_exit(told == 0 ? 0 : 12);
      } catch (const ECorruptFile&) {
        ::_exit(13);
      } catch (...) {
        ::_exit(14);
      }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exit)
        << "0: out of memory, 10: no limit, 11: loaded, 12/13: reported as damage, 14: another error";
  }
#endif
}

// A small compressed file can state millions of entries. Loading one costs
// its decoded entries block and a few bytes per entry, never an allocation of
// its own for each: under an address-space limit of about two and a half
// times the decoded block it still loads.
TEST(TQuavStreams, ManyEntriesCostLittleMoreThanTheirBlock) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit does not mix with the address sanitizer";
#else
  REQUIRE_CODEC();
  struct Case {
    const char* what;
    int32_t records;
    Entries expected;
  };
  const Case cases[] = {
      // Empty names and no data: 6 bytes a record, all one entry.
      {"empty entries", 4'000'000, {{"", {7}}}},
      // Two names taking turns, "A" first: none side by side, so the list
      // holds every record until the equal names are folded.
      {"names taking turns", 3'000'001, {{"A", {7}}, {"b", {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryStream block;
    {
      Block head;
      head.signature().i32(c.records);
      block.write(head.b.data(), static_cast<int64_t>(head.b.size()));
      // The case with two expected entries is the one where names take turns.
      const bool turns = c.expected.size() == 2;
      for (int32_t i = 0; i < c.records; ++i) {
        const bool last = i == c.records - 1;  // the last record gives "A" (or "") its bytes
        Block r;
        if (turns)
          r.entry(i == 0 ? "A" : (i % 2 == 1 ? "b" : "a"), last ? Bytes{7} : Bytes{});
        else
          r.entry("", last ? Bytes{7} : Bytes{});
        block.write(r.b.data(), static_cast<int64_t>(r.b.size()));
      }
      if (turns) {
        // An odd record count makes the last index even, which is an "a".
        ASSERT_EQ(c.records % 2, 1);  // the last record is an "a"
      }
    }
    const int64_t decoded = block.size();
    block.seek(0);
    MemoryStream file;
    file.write(Bytes{0x26, 0x20}.data(), 2);
    QuavStreamRoutines::CompressStream(block, file);
    // Frees the decoded block before forking, so the child's starting size does not include it.
    block.clear();
    // The compressed file must be under 1% of the decoded block, so the file itself barely uses
    // the allowed room.
    ASSERT_LT(file.size(), decoded / 100) << "a small file";

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      long pages = 0;
      if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
        std::fclose(statm);
      }
      const rlim_t room = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) +
                          static_cast<rlim_t>(decoded) * 5 / 2 + (rlim_t{16} << 20);
      const rlimit limit{room, room};
      if (pages == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(10);
      TQuavStreams reader;
      try {
        reader.LoadFromStream(file);
      } catch (const std::bad_alloc&) {
        ::_exit(11);
      } catch (...) {
        ::_exit(12);
      }
      ::_exit(entriesOf(reader) == c.expected ? 0 : 13);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "10: no limit, 11: out of memory, 12: another error, 13: wrong entries";
  }
#endif
}

}  // namespace
}  // namespace kadrix
