// SPDX-License-Identifier: GPL-3.0-or-later
// The package store: inner package format, loading checks, adding, inserting,
// deleting, compaction and writing pictures in their source format.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <optional>

#include "container/ECorruptFile.h"
#include "platform/Endian.h"
#include "platform/FileStream.h"
#include "platform/JpegImage.h"
#include "platform/MemoryStream.h"
#include "store/InnerPackage.h"
#include "store/PackageErrors.h"
#include "store/PackageStore.h"
#include "support/TestBytes.h"
#include "support/TestPictures.h"

namespace kadrix {
namespace {

using test::Rgb;

std::vector<uint8_t> le32(int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  return {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
}

// Builds an inner package by hand: count, records, DataSize, data.
struct InnerBytes {
  std::vector<TImageRecord> records;
  std::optional<int32_t> count;     // default: records.size()
  std::optional<int32_t> dataSize;  // default: data.size()
  std::vector<uint8_t> data;
  size_t cutTo = SIZE_MAX;  // keep only this many bytes

  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out = le32(count.value_or(static_cast<int32_t>(records.size())));
    for (const TImageRecord& r : records) {
      const auto b = r.encode();
      out.insert(out.end(), b.begin(), b.end());
    }
    const auto ds = le32(dataSize.value_or(static_cast<int32_t>(data.size())));
    out.insert(out.end(), ds.begin(), ds.end());
    out.insert(out.end(), data.begin(), data.end());
    if (cutTo < out.size()) out.resize(cutTo);
    return out;
  }
};

TImageRecord record(int32_t offset, int32_t size, int32_t kind, const char* name) {
  TImageRecord r;
  r.Offset = offset;
  r.Size = size;
  r.Kind = kind;
  r.Width = 8;
  r.Height = 8;
  r.setNameBytes(name);
  return r;
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    store_.newPackage("album");
  }

  QString path(const QString& name) const { return dir_.filePath(name); }
  QString write(const QString& name, const std::vector<uint8_t>& bytes) {
    test::writeFile(QFile::encodeName(path(name)).toStdString(), bytes);
    return path(name);
  }
  std::vector<uint8_t> read(const QString& p) const {
    return test::readFile(QFile::encodeName(p).toStdString());
  }

  int32_t add(const QString& file) { return store_.Ajouter(file); }

  // Everything a failed operation must leave alone.
  struct Snapshot {
    std::vector<TImageRecord> records;
    TImageRecord slot0;
    std::vector<uint8_t> data;
    QString name;
    uint64_t generation;
    bool operator==(const Snapshot&) const = default;
  };
  Snapshot snapshot() const {
    return {{store_.records().begin(), store_.records().end()},
            store_.templateRecord(),
            test::toVector(store_.dataBlock()),
            store_.packageName(),
            store_.generation()};
  }
  // The template with one field changed.
  void setTemplate(int32_t TImageRecord::*field, int32_t value) {
    TImageRecord slot0 = store_.templateRecord();
    slot0.*field = value;
    store_.setTemplateRecord(slot0);
  }

  QTemporaryDir dir_;
  PackageStore store_;
};

TEST_F(StoreTest, EmptyInnerPackageIsEightBytesAndLoadsEmpty) {
  setTemplate(&TImageRecord::Width, 77);  // slot 0 must survive the load
  const std::vector<uint8_t> empty = test::hexBytes("00000000 00000000");
  store_.ChargerUnPaquet(write("pusty.2023.pak", empty));
  EXPECT_EQ(store_.count(), 0);
  EXPECT_EQ(int64_t(store_.dataBlock().size()), 0);
  EXPECT_TRUE(store_.records().empty());
  EXPECT_EQ(store_.templateRecord().Width, 77);
  EXPECT_EQ(store_.packageName(), "pusty");
  EXPECT_EQ(store_.WritePackage().toVector(), empty);
}

TEST_F(StoreTest, InsertThenCompactMovesOffsetsAsDocumented) {
  const auto a = test::jpegOfSize(1000, 10), b = test::jpegOfSize(500, 20), c = test::jpegOfSize(300, 30);
  const auto d = test::jpegOfSize(200, 40);
  setTemplate(&TImageRecord::Height, 99);  // the template: copied into appended records, never saved
  ASSERT_EQ(add(write("A.jpg", a)), 1);
  ASSERT_EQ(add(write("B.jpg", b)), 2);
  ASSERT_EQ(store_.Wstawiaj(1, write("C.jpg", c)), 1);

  const std::vector<uint8_t> saved = store_.WritePackage().toVector();
  ASSERT_EQ(saved.size(), 4 + 3 * 32 + 4 + 1800u);
  EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.begin() + 4), le32(3));
  const int32_t expectOffsets[] = {1500, 0, 1000};
  const char* expectNames[] = {"C", "A", "B"};
  for (int i = 0; i < 3; ++i) {
    const TImageRecord r = TImageRecord::decode(saved.data() + 4 + 32 * i);
    EXPECT_EQ(r.Offset, expectOffsets[i]) << i;
    EXPECT_EQ(r.nameBytes(), expectNames[i]);
    EXPECT_EQ(r.Kind, 1);
    EXPECT_EQ(r.Width, 8);
  }
  EXPECT_EQ(std::vector<uint8_t>(saved.begin() + 100, saved.begin() + 104), le32(1800));
  std::vector<uint8_t> block = a;
  block.insert(block.end(), b.begin(), b.end());
  block.insert(block.end(), c.begin(), c.end());
  EXPECT_EQ(std::vector<uint8_t>(saved.begin() + 104, saved.end()), block);

  ASSERT_EQ(add(write("D.jpg", d)), 4);
  store_.deletePicture(4);
  EXPECT_EQ(store_.count(), 3);
  EXPECT_EQ(store_.picture(1)->Offset, 0);
  EXPECT_EQ(store_.picture(2)->Offset, 300);
  EXPECT_EQ(store_.picture(3)->Offset, 1300);
  std::vector<uint8_t> compacted = c;
  compacted.insert(compacted.end(), a.begin(), a.end());
  compacted.insert(compacted.end(), b.begin(), b.end());
  EXPECT_EQ(test::toVector(store_.dataBlock()), compacted);
  EXPECT_EQ(store_.templateRecord().Height, 99);
  EXPECT_EQ(store_.picture(1)->Height, 8);  // the file's own size
}

TEST_F(StoreTest, InsertedRecordStartsFromTheRecordItDisplaces) {
  TImageRecord first = record(0, 0, 1, "");
  first.Name = {3, 'a', 'b', 'c', 'X', 'Y', 'Z', 'W', 'V', 'U', 'T', 'S'};
  store_.appendPicture(first, test::jpegOfSize(400));
  store_.Wstawiaj(1, write("nowy.jpg", test::jpegOfSize(300)));
  // Name bytes past the new length are carried over, not zeroed.
  EXPECT_EQ(store_.picture(1)->nameBytes(), "nowy");
  EXPECT_EQ(store_.picture(1)->Name[5], 'Y');
  EXPECT_EQ(store_.picture(2)->nameBytes(), "abc");
}

TEST_F(StoreTest, DeletingTheOnlyPictureEmptiesTheDataBlock) {
  add(write("a.jpg", test::jpegOfSize(500)));
  store_.deletePicture(1);
  EXPECT_EQ(store_.count(), 0);
  EXPECT_EQ(int64_t(store_.dataBlock().size()), 0);
  EXPECT_THROW(store_.deletePicture(1), std::out_of_range);
}

// Records always lie inside the data block now; the one time they do not is
// while the package is lent for saving, and a compaction then fails.
TEST_F(StoreTest, FailedCompactionLeavesTheDeletedPictureInPlace) {
  add(write("a.jpg", test::jpegOfSize(300)));
  add(write("b.jpg", test::jpegOfSize(400)));
  add(write("c.jpg", test::jpegOfSize(500)));
  store_.withInnerPackage([&](MemoryStream&) {
    const Snapshot before = snapshot();
    EXPECT_THROW(store_.deletePicture(1), EReadError);
    EXPECT_TRUE(snapshot() == before);
  });
  EXPECT_EQ(store_.count(), 3);
}

// Each operation raises the generation once it has changed the package, and
// one that is refused changes nothing, the generation included.
TEST_F(StoreTest, OperationsChangeThePackageAndRaiseTheGeneration) {
  const auto a = test::jpegOfSize(300, 1), b = test::jpegOfSize(400, 2), c = test::jpegOfSize(500, 3);
  const auto names = [&] {
    std::string out;
    for (const TImageRecord& r : store_.records()) out += r.nameBytes();
    return out;
  };
  // Each record's bytes, read through the store.
  const auto bytesOf = [&](int32_t n) { return test::toVector(store_.pictureBytes(n)); };
  struct Step {
    const char* what;
    std::function<void()> apply;
    std::string names;
  };
  TImageRecord r = record(0, 0, 1, "");
  const auto named = [&](const char* name) {
    TImageRecord x = r;
    x.setNameBytes(name);
    return x;
  };
  const Step steps[] = {
      {"append", [&] { EXPECT_EQ(store_.appendPicture(named("a"), a), 1); }, "a"},
      {"append", [&] { EXPECT_EQ(store_.appendPicture(named("c"), c), 2); }, "ac"},
      {"insert", [&] { EXPECT_EQ(store_.insertPicture(2, named("b"), b), 2); }, "abc"},
      {"move last to first", [&] { store_.movePictures(3, 1, 1); }, "cab"},
      {"move two to the end", [&] { store_.movePictures(1, 2, 2); }, "bca"},
      {"move back", [&] { store_.movePictures(2, 2, 1); }, "cab"},
      {"rename", [&] { store_.renamePicture(2, "rename-long-name"); }, "crename-longb"},
      {"replace, same length", [&] { store_.replacePicture(1, named("x"), test::jpegOfSize(500, 9)); },
       "xrename-longb"},
      {"replace, other length", [&] { store_.replacePicture(3, named("y"), a); }, "xrename-longy"},
      {"delete", [&] { store_.deletePicture(1); }, "rename-longy"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const uint64_t generation = store_.generation();
    step.apply();
    EXPECT_GT(store_.generation(), generation);
    EXPECT_EQ(names(), step.names);
  }
  EXPECT_EQ(bytesOf(1), a);  // renamed, moved: its bytes stay its own
  EXPECT_EQ(bytesOf(2), a);  // replaced by a's bytes, compacted
  EXPECT_EQ(store_.dataBlock().size(), 2 * a.size());
  EXPECT_EQ(store_.picture(2)->Size, static_cast<int32_t>(a.size()));

  const Snapshot before = snapshot();
  const std::pair<const char*, std::function<void()>> refused[] = {
      {"insert past the end", [&] { store_.insertPicture(4, r, a); }},
      {"insert at 0", [&] { store_.insertPicture(0, r, a); }},
      {"delete 3", [&] { store_.deletePicture(3); }},
      {"move past the end", [&] { store_.movePictures(2, 2, 1); }},
      {"move to 0", [&] { store_.movePictures(1, 1, 0); }},
      {"rename 0", [&] { store_.renamePicture(0, "x"); }},
      {"replace 3", [&] { store_.replacePicture(3, r, a); }},
      {"insert a file at 3", [&] { store_.Wstawiaj(3, write("z.jpg", a)); }},
  };
  for (const auto& [what, apply] : refused) {
    SCOPED_TRACE(what);
    EXPECT_THROW(apply(), std::out_of_range);
    EXPECT_TRUE(snapshot() == before);
  }
  // Moving nothing, or a run onto itself, is no change.
  store_.movePictures(1, 0, 2);
  store_.movePictures(2, 1, 2);
  EXPECT_TRUE(snapshot() == before);
}

// A picture's key follows its bytes: through moves, renames, reorders and
// the changes of other pictures it stays; replaced bytes and another package
// get keys never seen before.
TEST_F(StoreTest, PictureKeysFollowTheirBytes) {
  const auto a = test::jpegOfSize(300, 1), b = test::jpegOfSize(400, 2), c = test::jpegOfSize(500, 3);
  const TImageRecord r = record(0, 0, 1, "p");
  store_.appendPicture(r, a);
  store_.appendPicture(r, b);
  store_.appendPicture(r, c);
  const auto keys = [&] {
    std::vector<uint64_t> out;
    for (int32_t n = 1; n <= store_.count(); ++n) out.push_back(store_.pictureKey(n));
    return out;
  };
  const std::vector<uint64_t> k = keys();
  EXPECT_NE(k[0], 0u);
  EXPECT_NE(k[0], k[1]);
  EXPECT_NE(k[1], k[2]);
  EXPECT_EQ(store_.pictureKey(0), 0u);
  EXPECT_EQ(store_.pictureKey(4), 0u);

  store_.movePictures(3, 1, 1);  // c a b
  EXPECT_EQ(keys(), (std::vector<uint64_t>{k[2], k[0], k[1]}));
  const int32_t order[] = {3, 1, 2};  // b c a
  store_.reorderPictures(order);
  store_.renamePicture(1, "renamed");
  EXPECT_EQ(keys(), (std::vector<uint64_t>{k[1], k[2], k[0]}));
  store_.deletePicture(2);  // b a: compaction moves a's bytes, not its key
  EXPECT_EQ(keys(), (std::vector<uint64_t>{k[1], k[0]}));
  store_.insertPicture(1, r, c);  // c' b a
  const std::vector<uint64_t> inserted = keys();
  EXPECT_EQ(std::vector<uint64_t>(inserted.begin() + 1, inserted.end()), (std::vector<uint64_t>{k[1], k[0]}));
  EXPECT_TRUE(std::find(k.begin(), k.end(), inserted[0]) == k.end());

  for (const auto& replacement : {test::jpegOfSize(500, 7), test::jpegOfSize(600, 8)}) {
    SCOPED_TRACE(replacement.size());  // in place, and at the end of the block
    const uint64_t before = store_.pictureKey(1);
    store_.replacePicture(1, r, replacement);
    EXPECT_NE(store_.pictureKey(1), before);
    EXPECT_EQ(store_.pictureKey(2), k[1]);
  }

  std::vector<uint64_t> all = keys();
  store_.ChargerUnPaquet(write("again.inner", store_.WritePackage().toVector()));
  for (const uint64_t key : keys()) EXPECT_TRUE(std::find(all.begin(), all.end(), key) == all.end());
}

// A picture added from a file can keep another record's kind, size and name
// (a paste gives back what was copied); where its bytes lie is the store's.
TEST_F(StoreTest, AddedPictureKeepsTheDetailsItIsGiven) {
  add(write("a.jpg", test::jpegOfSize(300)));
  TImageRecord kept = record(12345, 6789, 0, "skan2");
  kept.Width = 640;
  kept.Height = 480;
  const auto bytes = test::jpegOfSize(400, 5);
  ASSERT_EQ(store_.Wstawiaj(1, write("temp.jpg", bytes), kept), 1);
  ASSERT_EQ(store_.Ajouter(write("temp.jpg", bytes), kept), 3);
  for (int32_t n : {1, 3}) {
    const TImageRecord& r = *store_.picture(n);
    EXPECT_EQ(r.Kind, 0);
    EXPECT_EQ(r.Width, 640);
    EXPECT_EQ(r.Height, 480);
    EXPECT_EQ(r.nameBytes(), "skan2");
    EXPECT_EQ(test::toVector(store_.pictureBytes(n)), bytes);
  }
}

// A package replaced whole is checked first, as a loaded one is.
TEST_F(StoreTest, ReplacedPackageIsCheckedAndTakenOverWhole) {
  add(write("a.jpg", test::jpegOfSize(300)));
  const Snapshot before = snapshot();
  TImageRecord longName = record(0, 4, 1, "ok");
  longName.Name[0] = 12;
  EXPECT_THROW(store_.replacePackage({record(0, 4, 1, "a"), record(8, 3, 1, "b")},
                                     MemoryStream(test::randomBytes(10)), "x.pak"),
               EPackageDamaged);
  EXPECT_THROW(store_.replacePackage({longName}, MemoryStream(test::randomBytes(10)), "x.pak"),
               EPackageDamaged);
  EXPECT_TRUE(snapshot() == before);
  const auto data = test::randomBytes(10);
  store_.replacePackage({record(0, 4, 1, "a"), record(4, 6, 1, "b")}, MemoryStream(data), "/x/nowy.b.pak");
  EXPECT_EQ(store_.count(), 2);
  EXPECT_EQ(store_.packageName(), "nowy");
  EXPECT_EQ(test::toVector(store_.dataBlock()), data);
  EXPECT_GT(store_.generation(), before.generation);
}

// The codec alone: what it takes apart it writes back byte for byte, and the
// data block it finds is a place in the bytes given, not a copy.
TEST_F(StoreTest, InnerPackageCodecRoundTripsInPlace) {
  InnerBytes p;
  p.data = test::randomBytes(50);
  p.records = {record(10, 20, 0, "dwa"), record(0, 10, 1, "jeden"), record(0, 0, 1, "")};
  std::vector<uint8_t> bytes = p.bytes();
  bytes.push_back(7);  // ignored
  const InnerPackage::Decoded d = InnerPackage::decode(bytes);
  ASSERT_EQ(d.records, p.records);
  EXPECT_EQ(d.dataOffset, InnerPackage::headerSize(3));
  EXPECT_EQ(d.data.data(), bytes.data() + d.dataOffset);
  EXPECT_EQ(test::toVector(d.data), p.data);
  EXPECT_EQ(InnerPackage::encode(d.records, d.data).toVector(), p.bytes());
}

TEST_F(StoreTest, CompactionDropsUncoveredBytesAndSplitsSharedRanges) {
  InnerBytes p;
  p.data = test::randomBytes(100);
  p.records = {record(50, 10, 1, "x"), record(50, 10, 1, "y"), record(0, 5, 1, "z")};
  MemoryStream inner(p.bytes());
  store_.ChargerUnPaquet(std::move(inner), "x.pak");
  // Saved as it is, uncovered bytes included.
  EXPECT_EQ(store_.WritePackage().size(), 4 + 3 * 32 + 4 + 100);
  store_.ReorganizujPakiet();
  ASSERT_EQ(int64_t(store_.dataBlock().size()), 25);
  EXPECT_EQ(store_.picture(2)->Offset, 10);
  EXPECT_EQ(store_.picture(3)->Offset, 20);
  const auto out = test::toVector(store_.dataBlock());
  EXPECT_TRUE(std::equal(out.begin() + 10, out.begin() + 20, p.data.begin() + 50));
  EXPECT_TRUE(std::equal(out.begin() + 20, out.end(), p.data.begin()));
}

TEST_F(StoreTest, HostilePackagesAreRefusedAndTheOpenPackageStays) {
  add(write("keep.jpg", test::jpegOfSize(300)));
  const Snapshot before = snapshot();
  const std::vector<uint8_t> data(64, 7);
  TImageRecord longName = record(0, 4, 1, "ok");
  longName.Name[0] = 12;
  using Fault = EPackageDamaged::Fault;
  struct Case {
    const char* what;
    InnerBytes package;
    Fault fault;  // which check refuses it
    int64_t value;
  };
  const Case cases[] = {
      {"negative count", {{}, -1, 0, {}}, Fault::Count, -1},
      {"most negative count", {{}, INT32_MIN, 0, {}}, Fault::Count, INT32_MIN},
      {"count beyond the file", {{record(0, 4, 1, "a")}, 1000, {}, data}, Fault::Count, 1000},
      {"cut inside the records",
       {{record(0, 4, 1, "a"), record(4, 4, 1, "b")}, {}, {}, data, 40},
       Fault::Count,
       2},
      {"name longer than 11", {{longName}, {}, {}, data}, Fault::NameLength, 1},
      {"negative DataSize", {{}, {}, -5, {}}, Fault::DataSize, -5},
      {"DataSize past the end", {{record(0, 4, 1, "a")}, {}, 65, data}, Fault::DataSize, 65},
      {"negative offset", {{record(-1, 4, 1, "a")}, {}, {}, data}, Fault::PictureRange, 1},
      {"negative size", {{record(0, -4, 1, "a")}, {}, {}, data}, Fault::PictureRange, 1},
      {"range past the block", {{record(60, 5, 1, "a")}, {}, {}, data}, Fault::PictureRange, 1},
      {"range overflowing 32 bits",
       {{record(0x7ffffff0, 0x7ffffff0, 1, "a")}, {}, {}, data},
       Fault::PictureRange,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> bytes = c.package.bytes();
    try {
      store_.ChargerUnPaquet(write("bad.pak", bytes));
      ADD_FAILURE() << "loaded";
    } catch (const EPackageDamaged& e) {
      EXPECT_EQ(e.layer(), CorruptLayer::Package);
      EXPECT_EQ(e.fault(), c.fault);
      EXPECT_EQ(e.value(), c.value);
      EXPECT_EQ(std::string(e.what()).rfind("Pakiet jest uszkodzony: ", 0), 0u) << e.what();
    }
    EXPECT_TRUE(snapshot() == before);
    EXPECT_THROW(InnerPackage::decode(bytes), ECorruptFile);
    MemoryStream inner(bytes);
    EXPECT_THROW(store_.ChargerUnPaquet(std::move(inner), "bad.pak"), ECorruptFile);
    EXPECT_EQ(inner.toVector(), bytes);  // a refused buffer is not taken
    EXPECT_TRUE(snapshot() == before);
  }
  // Too short to hold a count, and a missing file: stream errors, same promise.
  EXPECT_THROW(store_.ChargerUnPaquet(write("short.pak", {1, 0})), EReadError);
  EXPECT_THROW(store_.ChargerUnPaquet(path("missing.pak")), EFOpenError);
  EXPECT_TRUE(snapshot() == before);
}

TEST_F(StoreTest, LoadingFromMemoryMatchesLoadingFromAFile) {
  InnerBytes p;
  p.data = test::randomBytes(300);
  p.records = {record(100, 200, 0, "dwa"), record(0, 100, 1, "jeden")};
  std::vector<uint8_t> bytes = p.bytes();
  bytes.insert(bytes.end(), {9, 9, 9});  // ignored trailing bytes

  store_.ChargerUnPaquet(write("a.b.pak", bytes));
  const Snapshot fromFile = snapshot();
  EXPECT_EQ(fromFile.name, "a");
  store_.newPackage(QString());
  MemoryStream inner(bytes);
  store_.ChargerUnPaquet(std::move(inner), "a.b.pak");
  EXPECT_EQ(snapshot().records, fromFile.records);
  EXPECT_EQ(snapshot().data, fromFile.data);
  EXPECT_EQ(snapshot().name, fromFile.name);
  EXPECT_EQ(inner.size(), 0);
  EXPECT_EQ(test::toVector(store_.dataBlock()), p.data);

  // The in-place save gives the same bytes as the copying one, and gives the
  // data block back.
  const Snapshot loaded = snapshot();
  const std::vector<uint8_t> copied = store_.WritePackage().toVector();
  EXPECT_EQ(copied, p.bytes());
  const uint8_t* block = store_.dataBlock().bytes(0, 300).data();
  store_.withInnerPackage([&](MemoryStream& lent) {
    EXPECT_EQ(lent.toVector(), copied);
    EXPECT_EQ(lent.data() + lent.size() - 300, block);  // the data block did not move
    EXPECT_EQ(int64_t(store_.dataBlock().size()), 0);
  });
  EXPECT_TRUE(snapshot() == loaded);
  EXPECT_EQ(store_.dataBlock().bytes(0, 300).data(), block);
  // However the borrower ends, the package comes back whole.
  EXPECT_THROW(store_.withInnerPackage([](MemoryStream& lent) {
    MemoryStream away(std::move(lent));
    lent = std::move(away);
    throw EReadError();
  }),
               EReadError);
  EXPECT_TRUE(snapshot() == loaded);
}

// Loading many records costs the bytes read and the table made of them,
// once each: the table is never grown or copied while the old one is held
// (a 4-million-record package, 128 MiB of records, in a child process whose
// peak memory is read before and after).
TEST_F(StoreTest, LoadingManyRecordsTakesTheTableOnce) {
  constexpr int32_t kCount = 4 << 20;
  constexpr int64_t kRecords = int64_t{kCount} * TImageRecord::kSize;
  const pid_t pid = fork();
  if (pid == 0) {
    MemoryStream inner;
    uint8_t* bytes = inner.extend(InnerPackage::headerSize(kCount));
    std::memset(bytes, 0, static_cast<size_t>(inner.size()));
    storeI32_le(bytes, kCount);
    const auto peak = [] {
      rusage usage{};
      getrusage(RUSAGE_SELF, &usage);
      return int64_t{usage.ru_maxrss} * 1024;
    };
    const int64_t before = peak();
    PackageStore store;
    store.ChargerUnPaquet(std::move(inner), "many.pak");
    const int64_t grown = peak() - before;
    // The table is as large as the records read; a second copy would double it.
    _exit(store.count() == kCount && grown < kRecords * 3 / 2 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(StoreTest, PackageLargerThanTheContainerCanStateIsNotSaved) {
  // The data block is capped below 2 GiB, but the records in front of it can
  // carry the inner package past the container's signed 32-bit entry size.
  const int64_t max = INT32_MAX;
  struct Case {
    int64_t count, dataSize;
    bool fits;
  };
  for (const Case& c : {Case{0, max - 8, true}, Case{0, max - 7, false}, Case{4, max - 8 - 128, true},
                        Case{4, max - 8 - 127, false}, Case{1000, max - 100, false}}) {
    if (c.fits) {
      EXPECT_EQ(InnerPackage::size(c.count, c.dataSize), 8 + 32 * c.count + c.dataSize);
    } else {
      EXPECT_THROW(InnerPackage::size(c.count, c.dataSize), ETooLarge) << c.count << " " << c.dataSize;
    }
  }

  // Both ways of saving refuse before anything changes. The data block only
  // reserves address space; its bytes are never touched.
  const std::vector<TImageRecord> four(4, record(0, 1, 1, "x"));
  const int64_t dataSize = max - 8 - 127;
  MemoryStream inner;
  const int64_t header = InnerPackage::headerSize(4);
  InnerPackage::encodeHeader(four, static_cast<int32_t>(dataSize), inner.extend(header + dataSize));
  store_.ChargerUnPaquet(std::move(inner), "duzy.pak");
  const uint64_t generation = store_.generation();
  EXPECT_THROW(store_.WritePackage(), ETooLarge);
  bool lent = false;
  EXPECT_THROW(store_.withInnerPackage([&](MemoryStream&) { lent = true; }), ETooLarge);
  EXPECT_FALSE(lent);
  EXPECT_EQ(int64_t(store_.dataBlock().size()), dataSize);
  EXPECT_EQ(store_.count(), 4);
  EXPECT_EQ(store_.generation(), generation);
}

TEST_F(StoreTest, PictureKindAndNomImage) {
  struct Case {
    const char* path;
    int kind;
    const char* name;  // Windows-1250 bytes
  };
  const Case cases[] = {
      {"/x/PHOTO.JPG", 1, "PHOTO"},
      {"/x/skan.BMP", 0, "skan"},
      {"/x/stary.jpe", 1, "stary"},
      {"/x/Zdjecie.JpE", 1, "Zdjecie"},
      {"/x/zdjęcie.jpeg", -1,
       "zdj\xEA"
       "cie"},
      {"/x/obraz.png", -1, "obraz"},
      {"/x/bez_kropki", -1, ""},
      {"/x/wakacje_nad_morzem.jpg", 1, "wakacje_nad"},
      {"/x/a.b.c.jpg", 1, "a"},
      {"/kat.alog/plik", -1, ""},
      {"/x/Łódź_żółw.bmp", 0, "\xA3\xF3\x64\x9F_\xBF\xF3\xB3w"},
      {"/x/日本語.jpg", 1, "???"},
      {"/x/ąąąąąąąąąąąąąą.jpg", 1, "\xB9\xB9\xB9\xB9\xB9\xB9\xB9\xB9\xB9\xB9\xB9"},
  };
  for (const Case& c : cases) {
    const QString p = QString::fromUtf8(c.path);
    EXPECT_EQ(PictureKind(pictureExtension(p)), c.kind) << c.path;
    EXPECT_EQ(NomImage(p), c.name) << c.path;
  }
  EXPECT_EQ(NomPaquet("wakacje.2023.pak"), "wakacje");
  EXPECT_EQ(NomPaquet("album"), "album");
  EXPECT_EQ(NomPaquet(".pak"), "");
  EXPECT_STREQ(KindExtension(0), ".bmp");
  EXPECT_STREQ(KindExtension(1), ".jpg");
  EXPECT_STREQ(KindExtension(2), "?");
  EXPECT_STREQ(KindExtension(-1), "?");
}

TEST_F(StoreTest, ReorderTakesOnlyAPermutation) {
  for (int i = 1; i <= 3; ++i) add(write(QStringLiteral("p%1.jpg").arg(i), test::jpegOfSize(300 * i)));
  const Snapshot before = snapshot();
  const std::vector<std::vector<int32_t>> refused = {{1, 2}, {1, 2, 2}, {0, 1, 2}, {1, 2, 4}, {1, 2, 3, 4}};
  for (const auto& order : refused) {
    EXPECT_THROW(store_.reorderPictures(order), std::invalid_argument);
    EXPECT_EQ(snapshot(), before);
  }
  store_.reorderPictures(std::vector<int32_t>{1, 2, 3});
  EXPECT_EQ(snapshot(), before);  // nothing moved: the generation stays
  store_.reorderPictures(std::vector<int32_t>{3, 1, 2});
  EXPECT_EQ(store_.picture(1)->nameBytes(), "p3");
  EXPECT_EQ(store_.picture(2)->nameBytes(), "p1");
  EXPECT_EQ(test::toVector(store_.pictureBytes(1)), test::jpegOfSize(900));
  EXPECT_EQ(test::toVector(store_.dataBlock()), before.data);  // the data block is not touched
  EXPECT_GT(store_.generation(), before.generation);
}

TEST_F(StoreTest, NamesCutEqualInOneAddAreMadeDistinct) {
  struct Case {
    const char* what;
    std::vector<const char*> paths;
    std::vector<std::string> names;  // Windows-1250 bytes
  };
  const std::vector<Case> cases = {
      {"unique names stay cut as ever",
       {"/x/wakacje_nad_morzem.jpg", "/x/IMG_1.jpg"},
       {"wakacje_nad", "IMG_1"}},
      {"a camera's burst: head and tail",
       {"/x/IMG_20260712_101500.jpg", "/x/IMG_20260712_101501.jpg", "/x/IMG_20260712_101502.jpg",
        "/x/inny.jpg"},
       {"IMG_~101500", "IMG_~101501", "IMG_~101502", "inny"}},
      {"equal tails: numbered",
       {"/x/wakacje_nad_A_morze_001.jpg", "/x/wakacje_nad_B_morze_001.jpg"},
       {"wakacje_n~1", "wakacje_n~2"}},
      {"the same name from two folders", {"/a/skan.bmp", "/b/skan.bmp"}, {"skan~1", "skan~2"}},
      {"a made name never takes another's",
       {"/x/IMG_20260712_101500.jpg", "/x/IMG_20260712_101501.jpg", "/x/IMG_~101500.jpg"},
       {"IMG_20260~1", "IMG_20260~2", "IMG_~101500"}},
      {"Polish letters counted as bytes",
       {"/x/Łódź_wycieczka_1.jpg", "/x/Łódź_wycieczka_2.jpg"},
       {"\xA3\xF3\x64\x9F~czka_1", "\xA3\xF3\x64\x9F~czka_2"}},
  };
  for (const Case& c : cases) {
    QStringList paths;
    for (const char* p : c.paths) paths << QString::fromUtf8(p);
    const std::vector<std::string> names = distinctNames(paths);
    EXPECT_EQ(names, c.names) << c.what;
    for (const std::string& name : names) EXPECT_LE(name.size(), size_t{11}) << c.what;
  }
}

TEST_F(StoreTest, FailedAddsAndInsertsLeaveThePackageAlone) {
  add(write("keep.jpg", test::jpegOfSize(300)));
  add(write("keep2.jpg", test::jpegOfSize(400)));
  const Snapshot before = snapshot();
  const QString files[] = {
      write("smieci.jpg", test::textBytes(500)),  // not a JPEG
      write("pusty.jpg", {}),                     // empty
      write("smieci.bmp", test::textBytes(500)),  // not a BMP
      path("brak.jpg"),                           // missing
  };
  for (const QString& f : files) {
    SCOPED_TRACE(f.toStdString());
    EXPECT_THROW(store_.Ajouter(f), Exception);
    EXPECT_TRUE(snapshot() == before);
    EXPECT_THROW(store_.Wstawiaj(1, f), Exception);
    EXPECT_TRUE(snapshot() == before);
  }
  const QString png = write("obraz.png", test::jpegOfSize(300));
  EXPECT_EQ(store_.Ajouter(png), -1);
  EXPECT_EQ(store_.Wstawiaj(2, png), -1);
  EXPECT_TRUE(snapshot() == before);
  EXPECT_THROW(store_.Wstawiaj(3, png), std::out_of_range);
  EXPECT_TRUE(snapshot() == before);
}

TEST_F(StoreTest, JpegIsStoredAndExportedByteForByte) {
  test::JpegSpec recipe;
  recipe.width = 40;
  recipe.height = 30;
  recipe.progressive = true;
  recipe.pixel = [](int x, int y) { return Rgb{uint8_t(x * 6), uint8_t(y * 8), 90}; };
  const std::vector<uint8_t> original = test::makeJpeg(recipe);
  add(write("foto.jpg", original));
  const TImageRecord& r = *store_.picture(1);
  EXPECT_EQ(r.Size, static_cast<int32_t>(original.size()));
  EXPECT_EQ(r.Width, 40);
  EXPECT_EQ(r.Height, 30);
  EXPECT_EQ(test::toVector(store_.dataBlock()), original);
  store_.writePictureInSourceFormat(r, path("x.jpg"));
  EXPECT_EQ(read(path("x.jpg")), original);
}

TEST_F(StoreTest, BmpIsEncodedBaselineOrProgressiveByTheFlagAndExportedAsBmp) {
  const auto pixel = [](int x, int y) { return Rgb{uint8_t(x * 20), uint8_t(y * 20), 128}; };
  const QString bmp = write("skan.bmp", test::makeBmp24(12, 10, pixel));
  const QString gray =
      write("szary.bmp", test::makeBmp8Gray(12, 10, [](int x, int) { return uint8_t(x * 20); }));

  store_.setJpegProgressive(false);
  add(bmp);
  // Loading a progressive JPEG sets the flag; encoding leaves it alone.
  test::JpegSpec progressive;
  progressive.progressive = true;
  add(write("prog.jpg", test::makeJpeg(progressive)));
  EXPECT_TRUE(store_.jpegProgressive());
  add(gray);
  EXPECT_TRUE(store_.jpegProgressive());

  const auto stored = [&](int i) { return test::toVector(store_.pictureBytes(i)); };
  EXPECT_EQ(store_.picture(1)->Kind, 0);
  EXPECT_EQ(store_.picture(1)->Width, 12);
  EXPECT_EQ(store_.picture(1)->Height, 10);
  EXPECT_EQ(test::jpegFrameMarker(stored(1)), 0xC0);
  EXPECT_EQ(test::jpegScanCount(stored(1)), 1);
  EXPECT_EQ(test::jpegFrameMarker(stored(3)), 0xC2);
  EXPECT_GT(test::jpegScanCount(stored(3)), 1);
  EXPECT_EQ(test::jpegComponents(stored(3)), 3);  // a gray BMP is still encoded in colour

  // Export of a BMP picture: a 24-bit BMP of the decoded pixels, whatever the
  // extension asked for.
  store_.writePictureInSourceFormat(*store_.picture(1), path("obraz.jpg"));
  const std::vector<uint8_t> out = read(path("obraz.jpg"));
  ASSERT_GT(out.size(), 54u);
  EXPECT_EQ(out[0], 'B');
  EXPECT_EQ(out[28], 24);
  QImage back;
  ASSERT_TRUE(back.load(path("obraz.jpg"), "bmp"));
  EXPECT_EQ(back.size(), QSize(12, 10));
  const QColor px = back.pixelColor(5, 4);
  EXPECT_NEAR(px.red(), 100, 6);
  EXPECT_NEAR(px.green(), 80, 6);
  EXPECT_NEAR(px.blue(), 128, 6);
}

TEST_F(StoreTest, GrayJpegUnderBmpKindExportsAnEightBitPaletteBmp) {
  test::JpegSpec recipe;
  recipe.colour = test::JpegColour::Gray;
  recipe.pixel = [](int, int) { return Rgb{77, 0, 0}; };
  const auto gray = test::makeJpeg(recipe);
  InnerBytes p;
  p.data = gray;
  p.records = {record(0, static_cast<int32_t>(gray.size()), 0, "szary")};
  MemoryStream inner(p.bytes());
  store_.ChargerUnPaquet(std::move(inner), "g.pak");
  MemoryStream out;
  store_.writePictureInSourceFormat(*store_.picture(1), out);
  ASSERT_GT(out.size(), 54 + 1024);
  EXPECT_EQ(out.data()[28], 8);
  EXPECT_EQ(out.data()[54 + 4 * 77], 77);  // the palette's gray level 77
  EXPECT_EQ(out.data()[54 + 1024], 77);    // the first pixel indexes it
}

// The BMP of a Kind 0 picture is written a row at a time, and is byte for
// byte the file that Qt's writer makes of the whole decoded bitmap: colour and
// gray, rows needing padding or none, a CMYK picture converted to BGR, and
// after other bytes already in the stream.
TEST_F(StoreTest, StreamedBmpEqualsTheBitmapWrittenWhole) {
  struct Case {
    int width, height;
    test::JpegColour colour;
    bool progressive;
  };
  const Case cases[] = {
      {1, 1, test::JpegColour::Colour, false},   {3, 2, test::JpegColour::Colour, false},
      {5, 7, test::JpegColour::Colour, true},    {8, 4, test::JpegColour::Colour, false},
      {1, 1, test::JpegColour::Gray, false},     {3, 5, test::JpegColour::Gray, true},
      {4, 2, test::JpegColour::Gray, false},     {7, 3, test::JpegColour::Cmyk, false},
      {37, 19, test::JpegColour::Colour, false}, {37, 19, test::JpegColour::Gray, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " colour " << int(c.colour));
    test::JpegSpec recipe;
    recipe.width = c.width;
    recipe.height = c.height;
    recipe.colour = c.colour;
    recipe.progressive = c.progressive;
    recipe.pixel = [](int x, int y) { return Rgb{uint8_t(x * 37 + y), uint8_t(y * 53), uint8_t(x * y * 7)}; };
    const std::vector<uint8_t> jpeg = test::makeJpeg(recipe);

    JpegImage whole;
    whole.loadFromBytes(jpeg);
    QImage bitmap = whole.decode();
    // Qt's writer copies an 8-bit row's padding from the bitmap's memory,
    // which the decoder never wrote: whatever the heap held went into the
    // file. The padding is zeros now.
    for (int y = 0; y < bitmap.height(); ++y) {
      const int used = bitmap.depth() == 8 ? bitmap.width() : bitmap.width() * 3;
      std::memset(bitmap.scanLine(y) + used, 0, static_cast<size_t>(bitmap.bytesPerLine() - used));
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(QImageWriter(&buffer, "bmp").write(bitmap));
    const std::vector<uint8_t> expected(buffer.data().begin(), buffer.data().end());

    InnerBytes p;
    p.data = jpeg;
    p.records = {record(0, static_cast<int32_t>(jpeg.size()), 0, "obraz")};
    MemoryStream inner(p.bytes());
    store_.ChargerUnPaquet(std::move(inner), "a.pak");
    MemoryStream out;
    out.write("xyz", 3);
    store_.writePictureInSourceFormat(*store_.picture(1), out);
    EXPECT_EQ(out.position(), out.size());
    std::vector<uint8_t> written = out.toVector();
    ASSERT_GE(written.size(), 3u);
    written.erase(written.begin(), written.begin() + 3);
    EXPECT_EQ(written, expected);

    store_.writePictureInSourceFormat(*store_.picture(1), path("obraz.bmp"));
    EXPECT_EQ(read(path("obraz.bmp")), expected);
  }
}

TEST_F(StoreTest, PictureAccessorNeverReadsOutsideTheTable) {
  add(write("a.jpg", test::jpegOfSize(300)));
  EXPECT_NE(store_.picture(1), nullptr);
  EXPECT_EQ(store_.picture(0), nullptr);
  EXPECT_EQ(store_.picture(2), nullptr);
}

}  // namespace
}  // namespace kadrix
