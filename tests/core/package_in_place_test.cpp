// SPDX-License-Identifier: GPL-3.0-or-later
// A plain package read where its pictures lie: opened as the container reads
// the same file, its pictures read from the file held open, saved byte for
// byte as a save of the package held in memory, and a file changed under it
// noticed before its bytes are used.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "container/ECorruptFile.h"
#include "container/QuavStreamCol.h"
#include "platform/Endian.h"
#include "platform/Exceptions.h"
#include "platform/HeldFile.h"
#include "platform/MemoryStream.h"
#include "store/DataBlock.h"
#include "store/PackageErrors.h"
#include "store/PackageFile.h"
#include "store/PackageStore.h"
#include "support/TestBytes.h"
#include "support/TestPictures.h"

namespace kadrix {
namespace {

using Outcome = PackageFile::OpenResult::Outcome;

// Each test gets its own temporary folder; the helpers build packages and compare their pictures
// byte for byte.
class PackageInPlaceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  QString path(const QString& name) const { return dir_.filePath(name); }
  // QFile::encodeName turns a name with non-ASCII letters into the local 8-bit bytes that the
  // POSIX calls and test helpers take.
  static std::string local(const QString& p) { return QFile::encodeName(p).toStdString(); }
  std::vector<uint8_t> read(const QString& p) const { return test::readFile(local(p)); }

  // A store of count pictures of different sizes, all in memory.
  void fill(PackageStore& s, int count) {
    s.newPackage(QStringLiteral("album"));
    TImageRecord r = TImageRecord::templateRecord();
    for (int i = 1; i <= count; ++i) {
      r.setNameBytes("p" + std::to_string(i));
      // Sizes grow by 137 bytes per picture: picture 1 is about 1037 bytes, 2 about 1174, 3 about
      // 1311, so pictures differ in length as well as content.
      s.appendPicture(r, test::jpegOfSize(900 + 137 * static_cast<size_t>(i), static_cast<uint8_t>(i)));
    }
  }

  // What the container writes for store's package (the save of a package
  // held whole in memory): the reference every save here must equal.
  static std::vector<uint8_t> containerBytes(const PackageStore& s, bool compressed = false,
                                             const std::string& key = {}) {
    // The package goes into a container as the single entry PayloadEntryName, and the whole
    // container is written to memory; encryption is switched on only when a key is given.
    TQuavStreams c;
    c.SetCompressed(compressed);
    c.SetEncrypted(!key.empty());
    c.SetKey(key);
    c.AddStream(PayloadEntryName, s.WritePackage());
    MemoryStream out;
    c.SaveToStream(out);
    return out.toVector();
  }

  QString plainFile(const QString& name, const PackageStore& s) {
    // With no compression and no key, this is a plain file, the kind that opens in place.
    test::writeFile(local(path(name)), containerBytes(s));
    return path(name);
  }

  static std::vector<std::vector<uint8_t>> pictures(const PackageStore& s) {
    std::vector<std::vector<uint8_t>> out;
    // Pictures are numbered from 1 to count(), and each one is copied out so the result outlives
    // the store's views.
    for (int32_t n = 1; n <= s.count(); ++n) out.push_back(test::toVector(s.pictureBytes(n)));
    return out;
  }

  QTemporaryDir dir_;
};

TEST_F(PackageInPlaceTest, PicturesAreReadFromTheFileHeldOpenWhateverHappensToItsName) {
  PackageStore source;
  fill(source, 3);
  const QString file = plainFile(QStringLiteral("album.pak"), source);

  PackageStore s;
  TQuavStreams c;
  // A plain file opens with a held file and a data block that is not in memory, and the container
  // is left with no compression, encryption or seal.
  ASSERT_EQ(PackageFile::open(c, file, s), PackageFile::Opened::Package);
  ASSERT_NE(s.heldFile(), nullptr);
  EXPECT_FALSE(s.dataBlock().inMemory());
  EXPECT_FALSE(c.Compressed() || c.Encrypted() || c.Sealed());
  EXPECT_EQ(s.packageName(), QStringLiteral("album"));
  EXPECT_TRUE(
      std::equal(s.records().begin(), s.records().end(), source.records().begin(), source.records().end()));

  // Another file renamed over the name, then the name removed: what is
  // shown stays the package that was opened.
  PackageStore other;
  fill(other, 1);
  const QString replacement = plainFile(QStringLiteral("other.pak"), other);
  // Renaming another file over the name must not change what s reads, so its pictures still equal
  // the source's.
  ASSERT_EQ(::rename(local(replacement).c_str(), local(file).c_str()), 0);
  EXPECT_EQ(pictures(s), pictures(source));
  // Once the name is removed, the pictures are still read from the file that was opened.
  ASSERT_EQ(::unlink(local(file).c_str()), 0);
  EXPECT_EQ(pictures(s), pictures(source));
}

// Each edit made on a package opened in place and on the same package held
// in memory; the save of the first, over its own file, must be byte for byte
// the container's save of the second, and the pictures are then read from
// the new file.
TEST_F(PackageInPlaceTest, SaveOverItsOwnFileWritesWhatTheContainerWrites) {
  PackageStore source;
  fill(source, 5);
  // One picture and one record, named "nowy", are shared by the edits that add or replace.
  const auto added = test::jpegOfSize(777, 42);
  TImageRecord r = TImageRecord::templateRecord();
  r.setNameBytes("nowy");
  struct Edit {
    const char* name;
    std::function<void(PackageStore&)> apply;
  };
  const Edit edits[] = {
      {"nothing", [](PackageStore&) {}},
      {"rename", [](PackageStore& s) { s.renamePicture(2, "inna nazwa"); }},
      {"move", [](PackageStore& s) { s.movePictures(4, 2, 1); }},
      {"add", [&](PackageStore& s) { s.appendPicture(r, added); }},
      {"insert then delete",
       [&](PackageStore& s) {
         s.insertPicture(2, r, added);
         s.deletePicture(4);
       }},
      {"replace in place",
       [&](PackageStore& s) {
         // The new picture is as long as picture 3's Size, so the replacement keeps its length;
         // the next edit replaces with a longer one.
         s.replacePicture(3, r, test::jpegOfSize(static_cast<size_t>(s.picture(3)->Size), 9));
       }},
      {"replace, longer", [&](PackageStore& s) { s.replacePicture(1, r, test::jpegOfSize(5000, 8)); }},
      {"delete all but one",
       [](PackageStore& s) {
         while (s.count() > 1) s.deletePicture(1);
       }},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.name);
    // The file is written afresh for each edit, because the previous round saved over it and then
    // removed its name.
    const QString file = plainFile(QStringLiteral("album.pak"), source);
    PackageStore inPlace, inMemory;
    TQuavStreams c;
    ASSERT_EQ(PackageFile::open(c, file, inPlace), PackageFile::Opened::Package);
    TQuavStreams loader;
    // The reference is built by loading the whole container, taking the inner package out and
    // loading it into memory.
    loader.LoadFromFile(local(file));
    MemoryStream inner;
    ASSERT_TRUE(loader.TakeStream(PayloadEntryName, inner));
    inMemory.ChargerUnPaquet(std::move(inner), file);
    edit.apply(inPlace);
    edit.apply(inMemory);

    // The save reads the pictures of inPlace from the same file it writes.
    PackageFile::save(c, file, inPlace);
    EXPECT_EQ(read(file), containerBytes(inMemory));
    ASSERT_NE(inPlace.heldFile(), nullptr);
    // After the save, the held file is the new file at the same path.
    EXPECT_EQ(inPlace.heldFile()->path(), local(file));
    EXPECT_FALSE(inPlace.dataBlock().inMemory());  // what lay in memory is in the file now
    EXPECT_EQ(pictures(inPlace), pictures(inMemory));
    // The file saved is the one read: removing the name changes nothing.
    ASSERT_EQ(::unlink(local(file).c_str()), 0);
    EXPECT_EQ(pictures(inPlace), pictures(inMemory));
  }
}

TEST_F(PackageInPlaceTest, ProtectedSaveOfAPackageInPlaceTakesItIntoMemory) {
  PackageStore source;
  fill(source, 3);
  const QString file = plainFile(QStringLiteral("album.pak"), source);
  for (const bool compressed : {false, true}) {
    SCOPED_TRACE(compressed);
    PackageStore s;
    TQuavStreams c;
    ASSERT_EQ(PackageFile::open(c, file, s), PackageFile::Opened::Package);
    // Compression and a key are set after the open, so the save cannot copy the plain file's
    // bytes.
    c.SetCompressed(compressed);
    c.SetEncrypted(true);
    c.SetKey("tajne hasło");
    const QString target = path(QStringLiteral("tajny.pak"));
    PackageFile::save(c, target, s);
    // Equality with a fresh container save assumes the same key and settings give the same bytes.
    EXPECT_EQ(read(target), containerBytes(source, compressed, "tajne hasło"));
    // Once saved this way, the store no longer holds a file; its pictures are in memory.
    EXPECT_EQ(s.heldFile(), nullptr);
    EXPECT_EQ(pictures(s), pictures(source));
  }
}

// Bytes of the file changed in place, as another program's write would,
// with a time stamp that tells it (the check's one source).
void changeInPlace(const std::string& file, int64_t offset) {
  const int fd = ::open(file.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  const uint8_t spoiled[4] = {0xDE, 0xAD, 0xBE, 0xEF};
  // Four bytes are overwritten at offset without changing the file's length.
  ASSERT_EQ(::pwrite(fd, spoiled, sizeof spoiled, offset), ssize_t(sizeof spoiled));
  struct stat st {};
  ASSERT_EQ(::fstat(fd, &st), 0);
  // The access time is kept and the modification time is moved 2 s forward, so the change shows in
  // the time stamp even within the same second.
  timespec times[2] = {st.st_atim, st.st_mtim};
  times[1].tv_sec += 2;
  ASSERT_EQ(::futimens(fd, times), 0);
  ::close(fd);
}

TEST_F(PackageInPlaceTest, FileChangedInPlaceIsNoticedAndWhatIsInMemoryStays) {
  PackageStore source;
  fill(source, 3);
  const QString file = plainFile(QStringLiteral("album.pak"), source);
  PackageStore s;
  TQuavStreams c;
  ASSERT_EQ(PackageFile::open(c, file, s), PackageFile::Opened::Package);
  const auto added = test::jpegOfSize(1500, 77);
  // Picture 4 is added from memory, so it does not depend on the file.
  s.appendPicture(*s.picture(1), added);

  // The four bytes go 10 bytes before the end, yet reading picture 1 is refused, so the check does
  // not depend on where the bytes changed.
  changeInPlace(local(file), int64_t(read(file).size()) - 10);
  EXPECT_THROW(s.pictureBytes(1), EFileChanged);
  EXPECT_EQ(test::toVector(s.pictureBytes(4)), added);  // lies in memory

  // A save would copy changed bytes: refused, and nothing written.
  const QString target = path(QStringLiteral("kopia.pak"));
  // The save fails before the target is created, and the store still has all 4 pictures.
  EXPECT_THROW(PackageFile::save(c, target, s), EFileChanged);
  EXPECT_FALSE(QFile::exists(target));
  EXPECT_EQ(s.count(), 4);
  try {
    s.pictureBytes(2);
    FAIL() << "no error";
  } catch (const EFileChanged& e) {
    // The error carries the held file's path and names it in its message.
    EXPECT_EQ(e.path(), local(file));
    EXPECT_NE(std::string(e.what()).find(local(file)), std::string::npos);
  }
}

// The outcome of opening path as the container reads a file whole: the
// reference for the open in place.
struct Reference {
  Outcome outcome = Outcome::Opened;
  std::vector<TImageRecord> records;
  std::vector<std::vector<uint8_t>> pictures;
};

// When the load throws ECorruptFile it counts as Refused, and when it is thrown after the load it
// counts as Damaged; EReadError at either stage counts as CutShort; a container with no such entry
// counts as NoPackage.
Reference referenceOpen(const std::string& file) {
  Reference out;
  bool read = false;
  try {
    TQuavStreams c;
    c.LoadFromFile(file);
    read = true;
    MemoryStream inner;
    if (!c.TakeStream(PayloadEntryName, inner)) return {Outcome::NoPackage, {}, {}};
    PackageStore s;
    // Only records and pictures are compared, so the name passed here does not matter.
    s.ChargerUnPaquet(std::move(inner), QStringLiteral("x"));
    out.records.assign(s.records().begin(), s.records().end());
    for (int32_t n = 1; n <= s.count(); ++n) out.pictures.push_back(test::toVector(s.pictureBytes(n)));
  } catch (const ECorruptFile&) {
    out.outcome = read ? Outcome::Damaged : Outcome::Refused;
  } catch (const EReadError&) {
    out.outcome = Outcome::CutShort;
  }
  return out;
}

std::vector<uint8_t> le16(uint16_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
std::vector<uint8_t> le32(int32_t v) {
  // The value is cast to unsigned first, so a negative value keeps its two's-complement bytes: -1
  // gives FF FF FF FF, and -3 gives FD FF FF FF.
  const auto u = static_cast<uint32_t>(v);
  return {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
}

// A stored, unencrypted container file written field by field.
struct PlainFile {
  // Ten header bytes: two that the cases treat as flags, then eight that they treat as the
  // signature.
  std::vector<uint8_t> bytes{0x20, 0x20, 1, 2, 3, 4, 5, 6, 7, 8};
  PlainFile& count(int32_t n) { return put(le32(n)); }
  // An entry is a 16-bit name length, the name, a 32-bit data size and the data; size lets the
  // declared length differ from the data, as in the -1 case.
  PlainFile& entry(const std::string& name, const std::vector<uint8_t>& data,
                   std::optional<int32_t> size = std::nullopt) {
    put(le16(static_cast<uint16_t>(name.size())));
    put({name.begin(), name.end()});
    put(le32(size.value_or(static_cast<int32_t>(data.size()))));
    return put(data);
  }
  PlainFile& put(const std::vector<uint8_t>& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
  }
  PlainFile& cut(size_t n) {
    // Keeps the first n bytes of the whole file, header included; an n past the end leaves the
    // file as it is.
    bytes.resize(std::min(bytes.size(), n));
    return *this;
  }
};

TEST_F(PackageInPlaceTest, HostilePlainFilesOpenAsTheContainerReadsThem) {
  PackageStore one, two;
  fill(one, 1);
  fill(two, 2);
  const std::vector<uint8_t> innerOne = one.WritePackage().toVector();
  const std::vector<uint8_t> innerTwo = two.WritePackage().toVector();
  std::vector<uint8_t> countTooLarge = innerOne;
  // The inner package's first 32-bit word, its picture count, is set to 1000 with only one picture
  // present.
  storeI32_le(countTooLarge.data(), 1000);
  std::vector<uint8_t> outside = innerTwo;
  // 1 << 20 is 1048576 bytes, far more than the roughly 2211 bytes the data block of two pictures
  // holds.
  storeI32_le(outside.data() + 4 + TImageRecord::kSize + 4, 1 << 20);  // picture 2's size

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"one byte", {0x20}},
      {"flags only", {0x20, 0x20}},
      {"bad signature",
       PlainFile{{0x20, 0x20, 1, 2, 3, 4, 5, 6, 7, 9}}.count(1).entry("k#z5i3t", innerOne).bytes},
      {"ends in the count", PlainFile{}.put({1, 0}).bytes},
      {"no entries", PlainFile{}.count(0).bytes},
      {"negative count", PlainFile{}.count(-3).entry("k#z5i3t", innerOne).bytes},
      {"the package", PlainFile{}.count(1).entry("k#z5i3t", innerTwo).bytes},
      {"unknown flag bytes read as plain",
       [&] {
         PlainFile f = PlainFile{}.count(1).entry("k#z5i3t", innerOne);
         f.bytes[0] = 0x41;
         f.bytes[1] = 0x00;
         return f.bytes;
       }()},
      {"another entry first", PlainFile{}.count(2).entry("a", {1, 2, 3}).entry("k#z5i3t", innerOne).bytes},
      {"another entry only", PlainFile{}.count(1).entry("zdjecia", innerOne).bytes},
      {"the name twice: the last bytes",
       PlainFile{}.count(2).entry("k#z5i3t", innerOne).entry("K#Z5I3T", innerTwo).bytes},
      {"twice, the second cut",
       PlainFile{}.count(2).entry("k#z5i3t", innerOne).entry("k#z5i3t", innerTwo).cut(200).bytes},
      {"ends in a name", PlainFile{}.count(1).entry("k#z5i3t", innerOne).cut(14).bytes},
      {"ends in a data size", PlainFile{}.count(1).entry("k#z5i3t", innerOne).cut(21).bytes},
      {"negative data size", PlainFile{}.count(1).entry("k#z5i3t", innerOne, -1).bytes},
      {"entry cut short", PlainFile{}.count(1).entry("k#z5i3t", innerOne).cut(100).bytes},
      {"more entries counted than there are", PlainFile{}.count(3).entry("k#z5i3t", innerOne).bytes},
      {"bytes after the entries", PlainFile{}.count(1).entry("k#z5i3t", innerOne).put({9, 9, 9}).bytes},
      {"inner package of 3 bytes", PlainFile{}.count(1).entry("k#z5i3t", {1, 0, 0}).bytes},
      {"inner count past its end", PlainFile{}.count(1).entry("k#z5i3t", countTooLarge).bytes},
      {"picture outside the data block", PlainFile{}.count(1).entry("k#z5i3t", outside).bytes},
      {"empty package", PlainFile{}.count(1).entry("k#z5i3t", {0, 0, 0, 0, 0, 0, 0, 0}).bytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = path(QStringLiteral("hostile.pak"));
    test::writeFile(local(file), c.bytes);
    // Each case's expectation is whatever the whole-file reading gives, so the open in place must
    // agree even on odd inputs.
    const Reference expected = referenceOpen(local(file));

    PackageStore s;
    s.newPackage(QStringLiteral("before"));
    TQuavStreams container;
    int corrupt = 0;
    // The corrupt hook must fire exactly once for Refused and never otherwise.
    container.SetOnCorrupt([&](TQuavStreams&) { ++corrupt; });
    const PackageFile::OpenResult result = PackageFile::tryOpen(container, file, s);
    EXPECT_EQ(result.outcome, expected.outcome);
    EXPECT_EQ(corrupt, result.outcome == Outcome::Refused ? 1 : 0);
    if (result.outcome == Outcome::Opened) {
      EXPECT_TRUE(std::equal(s.records().begin(), s.records().end(), expected.records.begin(),
                             expected.records.end()));
      EXPECT_EQ(pictures(s), expected.pictures);
    } else {
      // On any failure the store keeps the package it had before: its name and zero pictures.
      EXPECT_EQ(s.packageName(), QStringLiteral("before"));
      EXPECT_EQ(s.count(), 0);
    }
  }
}

// The data block against a plain vector of the same bytes, through random
// appends (of memory and of a file), overwrites, truncations and gathers.
TEST(DataBlockTest, RunsOfFileAndMemoryReadAsOneBlock) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::vector<uint8_t> fileBytes = test::randomBytes(4096, 7);
  const std::string name = QFile::encodeName(dir.filePath(QStringLiteral("runs"))).toStdString();
  test::writeFile(name, fileBytes);
  // 4096 bytes from seed 7 are written and held open, and they serve as the source for file runs.
  const std::shared_ptr<const HeldFile> file = HeldFile::open(name);

  // A fixed seed makes every run take the same 2000 steps, so a failure can be reproduced.
  std::mt19937 random(11);
  // Returns a value from 0 to n-1, or 0 when n is zero or less; for example, below(1) is always 0.
  const auto below = [&](int64_t n) { return n <= 0 ? 0 : int64_t(random() % uint64_t(n)); };
  DataBlock block;
  std::vector<uint8_t> model;
  for (int step = 0; step < 2000; ++step) {
    switch (random() % 5) {
      case 0: {
        const std::vector<uint8_t> bytes = test::randomBytes(size_t(below(300)), uint32_t(step));
        block.append(bytes);
        model.insert(model.end(), bytes.begin(), bytes.end());
        break;
      }
      case 1: {
        // n goes up to 4096 - offset inclusive, so a run stays inside the file: offset 4000 allows
        // n from 0 to 96.
        const int64_t offset = below(4096), n = below(4096 - offset + 1);
        block.appendFile(file, offset, n);
        model.insert(model.end(), fileBytes.begin() + offset, fileBytes.begin() + offset + n);
        break;
      }
      case 2: {
        // The range lies inside the current size and may be empty; on an empty block both offset
        // and n are 0.
        const int64_t offset = below(int64_t(model.size())), n = below(int64_t(model.size()) - offset + 1);
        const std::vector<uint8_t> bytes = test::randomBytes(size_t(n), uint32_t(step) + 99);
        const StoredBytes before = block.bytes(offset, n);  // a view handed out stays as it was
        const std::vector<uint8_t> was = test::toVector(before);
        block.overwrite(offset, bytes);
        std::copy(bytes.begin(), bytes.end(), model.begin() + offset);
        EXPECT_EQ(test::toVector(before), was);
        break;
      }
      case 3:
        // Truncation happens only above 20000 bytes, so the block keeps growing between cuts.
        if (model.size() > 20000) {
          const int64_t keep = below(int64_t(model.size()));
          block.truncate(keep);
          model.resize(size_t(keep));
        }
        break;
      default: {
        std::vector<std::pair<int64_t, int64_t>> ranges;
        std::vector<uint8_t> gathered;
        // Zero to five ranges, which may overlap or be empty, are joined in order into the new
        // contents.
        for (int k = below(6); k > 0; --k) {
          const int64_t offset = below(int64_t(model.size())), n = below(int64_t(model.size()) - offset + 1);
          ranges.emplace_back(offset, n);
          gathered.insert(gathered.end(), model.begin() + offset, model.begin() + offset + n);
        }
        DataBlock next = block.gather(ranges);
        // The gathered block replaces the old one, just as the gathered vector replaces the model.
        block.swap(next);
        model.swap(gathered);
        break;
      }
    }
    // After each step, the size and one random slice must match the model.
    ASSERT_EQ(block.size(), int64_t(model.size()));
    const int64_t offset = below(int64_t(model.size())), n = below(int64_t(model.size()) - offset + 1);
    ASSERT_EQ(test::toVector(block.bytes(offset, n)),
              std::vector<uint8_t>(model.begin() + offset, model.begin() + offset + n));
  }
  EXPECT_EQ(block.toVector(), model);
  // Reading from offset size or from a negative offset throws EReadError.
  EXPECT_THROW(block.bytes(block.size(), 1), EReadError);
  EXPECT_THROW(block.bytes(-1, 1), EReadError);
}

}  // namespace
}  // namespace kadrix
