// SPDX-License-Identifier: GPL-3.0-or-later
// The package file: a save or an open that fails for any reason leaves the
// file on disk byte for byte as it was, no temporary file beside it, the
// package in memory whole and the container empty.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "container/ECorruptFile.h"
#include "container/EOperationCancelled.h"
#include "container/EWeakKey.h"
#include "container/QuavStreamCol.h"
#include "platform/Exceptions.h"
#include "platform/JpegImage.h"
#include "platform/MemoryStream.h"
#include "store/PackageFile.h"
#include "store/PackageStore.h"
#include "support/TestBytes.h"
#include "support/TestPictures.h"

namespace kadrix {
namespace {

const char* const kRefusedKey = "k69185";  // keying leaves an S-box with a repeated entry

// Everything a failed operation must leave alone in memory.
struct Snapshot {
  std::vector<TImageRecord> records;
  TImageRecord slot0;
  int32_t count;
  std::vector<uint8_t> data;
  QString name;

  static Snapshot of(const PackageStore& s) {
    return {{s.records().begin(), s.records().end()},
            s.templateRecord(),
            s.count(),
            test::toVector(s.dataBlock()),
            s.packageName()};
  }
  bool operator==(const Snapshot&) const = default;
};

class PackageFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  QString path(const QString& name) const { return dir_.filePath(name); }
  static std::string local(const QString& p) { return QFile::encodeName(p).toStdString(); }
  std::vector<uint8_t> read(const QString& p) const { return test::readFile(local(p)); }

  // A store holding count pictures of about size bytes each.
  void fill(PackageStore& s, int count, size_t size, uint8_t shade) {
    s.newPackage(QStringLiteral("album"));
    for (int i = 1; i <= count; ++i) {
      const QString file = path(QStringLiteral("p%1_%2.jpg").arg(shade).arg(i));
      test::writeFile(local(file), test::jpegOfSize(size, static_cast<uint8_t>(shade + i)));
      ASSERT_EQ(s.Ajouter(file), i);
    }
  }

  QStringList files() const {
    return QDir(dir_.path()).entryList({QStringLiteral("*.pak*")}, QDir::Files | QDir::Hidden);
  }

  QTemporaryDir dir_;
};

// Lowers the largest file the process may write; restored when it ends.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved_;
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, handler_);
  }

 private:
  rlimit saved_{};
  void (*handler_)(int) = nullptr;
};

TEST_F(PackageFileTest, FailedSaveKeepsTheOldFileAndThePackage) {
  struct Case {
    const char* name;
    std::function<void(TQuavStreams&)> prepare;
    std::function<void(TQuavStreams&, const QString&, PackageStore&)> expectFailure;
  };
  const Case cases[] = {
      {"refused key",
       [](TQuavStreams& c) {
         c.SetEncrypted(true);
         c.SetKey(kRefusedKey);
       },
       [](TQuavStreams& c, const QString& p, PackageStore& s) {
         EXPECT_THROW(PackageFile::save(c, p, s), EWeakKey);
       }},
      {"cancelled", [](TQuavStreams& c) { c.SetOnProgress([](int64_t, int64_t) { return false; }); },
       [](TQuavStreams& c, const QString& p, PackageStore& s) {
         EXPECT_THROW(PackageFile::save(c, p, s), EOperationCancelled);
       }},
      {"cancelled while compressing and encrypting",
       [](TQuavStreams& c) {
         c.SetCompressed(true);
         c.SetEncrypted(true);
         c.SetKey("klucz");
         c.SetOnProgress([](int64_t done, int64_t total) { return done * 2 < total; });
       },
       [](TQuavStreams& c, const QString& p, PackageStore& s) {
         EXPECT_THROW(PackageFile::save(c, p, s), EOperationCancelled);
       }},
      {"write error", [](TQuavStreams&) {},
       [](TQuavStreams& c, const QString& p, PackageStore& s) {
         const FileSizeLimit limit(1024);  // the new file cannot grow past 1 KiB
         try {
           PackageFile::save(c, p, s);
           ADD_FAILURE() << "no error";
         } catch (const EWriteError& e) {
           // The message names the file the user chose, not the temporary one.
           EXPECT_NE(std::string(e.what()).find(local(p)), std::string::npos) << e.what();
           EXPECT_EQ(std::string(e.what()).find("/.album.pak."), std::string::npos) << e.what();
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString target = path(QStringLiteral("album.pak"));
    PackageStore older;
    fill(older, 2, 1500, 10);
    TQuavStreams plain;
    plain.SetCompressed(false);
    PackageFile::save(plain, target, older);
    const std::vector<uint8_t> oldFile = read(target);

    PackageStore s;
    fill(s, 3, 3000, 50);
    const Snapshot before = Snapshot::of(s);
    TQuavStreams container;
    container.SetCompressed(false);
    c.prepare(container);
    c.expectFailure(container, target, s);

    EXPECT_EQ(read(target), oldFile);
    EXPECT_EQ(files(), QStringList{"album.pak"});
    EXPECT_TRUE(Snapshot::of(s) == before);
    EXPECT_EQ(container.StreamCount(), 0u);
    // The package is whole: a later save writes it, and it reads back.
    container.SetOnProgress(nullptr);
    container.SetEncrypted(false);
    PackageFile::save(container, target, s);
    PackageStore back;
    ASSERT_EQ(PackageFile::open(container, target, back), PackageFile::Opened::Package);
    ASSERT_EQ(back.count(), 3);
    for (size_t i = 1; i <= 3; ++i) EXPECT_EQ(*back.picture(i), *s.picture(i));
    EXPECT_EQ(test::toVector(back.dataBlock()), before.data);
  }
}

// Expects the call it is given to raise E.
template <typename E>
std::function<void(const std::function<void()>&)> raises() {
  return [](const std::function<void()>& call) { EXPECT_THROW(call(), E); };
}

TEST_F(PackageFileTest, FailedOpenKeepsThePackageInMemory) {
  using Outcome = PackageFile::OpenResult::Outcome;
  // Files written from a package of two pictures, then spoiled.
  PackageStore source;
  fill(source, 2, 2000, 90);
  const auto saved = [&](const QString& name, bool compressed, const std::string& key) {
    TQuavStreams c;
    c.SetCompressed(compressed);
    c.SetEncrypted(!key.empty());
    c.SetKey(key);
    PackageFile::save(c, path(name), source);
    return path(name);
  };
  const auto container = [&](const QString& name, const std::string& entry, std::vector<uint8_t> bytes) {
    TQuavStreams c;
    MemoryStream payload(bytes);
    c.AddStream(entry, std::move(payload));
    c.SaveToFile(local(path(name)));
    return path(name);
  };
  // A new file in its place: source reads its pictures from the file it
  // saved last, which must not change under it.
  const auto cut = [&](const QString& file, size_t drop) {
    std::vector<uint8_t> bytes = read(file);
    bytes.resize(bytes.size() - drop);
    QFile::remove(file);
    test::writeFile(local(file), bytes);
    return file;
  };

  struct Case {
    const char* name;
    QString file;
    std::string key;      // what the user answers when asked
    bool cancel = false;  // the progress hook stops the work
    std::function<void(const std::function<void()>&)> expectFailure;
    // What tryOpen makes of the same failure; none: it raises as open does.
    std::optional<Outcome> outcome;
  };
  const Case cases[] = {
      {"cut-off file",
       cut(saved("cut.pak", false, {}), 100),
       {},
       false,
       raises<EReadError>(),
       Outcome::CutShort},
      {"cut-off compressed file",
       cut(saved("cutz.pak", true, {}), 100),
       {},
       false,
       raises<ECorruptFile>(),
       Outcome::Refused},
      {"wrong key", saved("tajny.pak", true, "dobry"), "zly", false, raises<ECorruptFile>(),
       Outcome::Refused},
      {"cancelled", saved("anulowany.pak", true, "dobry"), "dobry", true, raises<EOperationCancelled>(),
       Outcome::Cancelled},
      {"damaged inner package",
       container("zly.pak", PayloadEntryName, {5, 0, 0, 0, 1, 2}),
       {},
       false,
       raises<ECorruptFile>(),
       Outcome::Damaged},
      {"no package entry",
       container("inny.pak", "inny", {1, 2, 3}),
       {},
       false,
       [](const std::function<void()>& call) { call(); },
       Outcome::NoPackage},
      {"missing file", path("brak.pak"), {}, false, raises<EFOpenError>(), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PackageStore s;
    fill(s, 3, 1000, 20);
    const Snapshot before = Snapshot::of(s);
    TQuavStreams q;
    q.SetOnAskForKey([&](TQuavStreams&) { return c.key; });
    if (c.cancel) q.SetOnProgress([](int64_t, int64_t) { return false; });
    q.SetCompressed(false);
    q.SetEncrypted(false);
    q.SetSealed(true);
    q.SetKey("stary");
    c.expectFailure([&] { PackageFile::open(q, c.file, s); });
    EXPECT_TRUE(Snapshot::of(s) == before);
    if (c.outcome) {
      const PackageFile::OpenResult result = PackageFile::tryOpen(q, c.file, s);
      EXPECT_EQ(result.outcome, *c.outcome);
      // The damage's own words come with the failures that have them.
      EXPECT_EQ(result.detail.empty(), *c.outcome != Outcome::Refused && *c.outcome != Outcome::Damaged);
      if (*c.outcome != Outcome::Cancelled) {
        EXPECT_NE(PackageFile::openFailure(c.file, result).find(c.file.toStdString()), std::string::npos);
      }
      EXPECT_TRUE(Snapshot::of(s) == before);
    } else {
      c.expectFailure([&] { PackageFile::tryOpen(q, c.file, s); });
    }
    EXPECT_EQ(q.StreamCount(), 0u);
    // The marks and the key of the package still open are kept.
    EXPECT_TRUE(q.Sealed());
    EXPECT_FALSE(q.Compressed());
    EXPECT_FALSE(q.Encrypted());
    EXPECT_EQ(q.Key(), "stary");
  }

  // A stop asked for while the store takes the package apart, at its first
  // word or its last: nothing changes either.
  for (const bool atTheEnd : {false, true}) {
    SCOPED_TRACE(atTheEnd ? "cancelled as the store ends" : "cancelled as the store begins");
    PackageStore s;
    fill(s, 3, 1000, 40);
    const Snapshot before = Snapshot::of(s);
    const int64_t innerSize = 8 + 2 * int64_t{TImageRecord::kSize} + int64_t(source.dataBlock().size());
    TQuavStreams q;
    q.SetCompressed(false);
    bool storeTold = false;
    q.SetOnProgress([&](int64_t done, int64_t total) {
      if (total != innerSize) return true;  // the container's part
      storeTold = true;
      return atTheEnd ? done < total : false;
    });
    EXPECT_THROW(PackageFile::open(q, saved("przerwany.pak", true, {}), s), EOperationCancelled);
    EXPECT_TRUE(storeTold);
    EXPECT_TRUE(Snapshot::of(s) == before);
    EXPECT_FALSE(q.Compressed());
    EXPECT_EQ(q.StreamCount(), 0u);
  }

  // A container without the package's entry is told apart; nothing changes.
  PackageStore s;
  fill(s, 1, 1000, 30);
  const Snapshot before = Snapshot::of(s);
  TQuavStreams q;
  EXPECT_EQ(PackageFile::open(q, container("inny.pak", "inny", {1, 2, 3}), s),
            PackageFile::Opened::NoPayload);
  EXPECT_TRUE(Snapshot::of(s) == before);
  EXPECT_EQ(q.StreamCount(), 0u);

  // The files themselves are only read.
  const std::vector<uint8_t> good = read(saved("dobry.pak", true, "haslo"));
  q.SetOnAskForKey([](TQuavStreams&) { return std::string("haslo"); });
  ASSERT_EQ(PackageFile::open(q, path("dobry.pak"), s), PackageFile::Opened::Package);
  EXPECT_EQ(read(path("dobry.pak")), good);
  EXPECT_EQ(s.packageName(), QStringLiteral("dobry"));
  EXPECT_EQ(test::toVector(s.dataBlock()), test::toVector(source.dataBlock()));
  EXPECT_TRUE(q.Encrypted());
  EXPECT_TRUE(q.Compressed());
}

// A plain package written as its pictures are read is byte for byte the
// file save() writes for a store that Ajouter filled with the same pictures:
// the offsets, the names, the BMPs encoded with the flag the JPEG before them
// carried.
TEST_F(PackageFileTest, PlainWriterWritesWhatSaveWrites) {
  test::JpegSpec progressive;
  progressive.width = 40;
  progressive.height = 30;
  progressive.progressive = true;
  const auto gradient = [](int x, int y) { return test::Rgb{uint8_t(x * 9), uint8_t(y * 7), 90}; };
  test::writeFile(local(path(QStringLiteral("baseline.jpg"))), test::jpegOfSize(5000, 30));
  test::writeFile(local(path(QStringLiteral("postęp.jpe"))), test::makeJpeg(progressive));
  test::writeFile(local(path(QStringLiteral("skan.bmp"))), test::makeBmp24(33, 17, gradient));
  test::writeFile(local(path(QStringLiteral("duży.JPG"))), test::jpegOfSize(70000, 200));
  test::writeFile(local(path(QStringLiteral("szary.BMP"))),
                  test::makeBmp8Gray(21, 11, [](int x, int y) { return uint8_t(x * y); }));
  struct Case {
    const char* what;
    std::vector<QString> pictures;
  };
  const Case cases[] = {
      {"no pictures", {}},
      {"one JPEG", {QStringLiteral("baseline.jpg")}},
      {"a BMP first, with the flag a new store carries",
       {QStringLiteral("skan.bmp"), QStringLiteral("duży.JPG")}},
      {"BMPs after a progressive JPEG",
       {QStringLiteral("baseline.jpg"), QStringLiteral("postęp.jpe"), QStringLiteral("skan.bmp"),
        QStringLiteral("duży.JPG"), QStringLiteral("szary.BMP"), QStringLiteral("baseline.jpg")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PackageStore store;
    store.newPackage(QStringLiteral("album"));
    for (const QString& p : c.pictures) ASSERT_GT(store.Ajouter(path(p)), 0);
    TQuavStreams container;
    container.SetCompressed(false);
    PackageFile::save(container, path(QStringLiteral("saved.pak")), store);

    PackageFile::PlainWriter writer(path(QStringLiteral("written.pak")),
                                    static_cast<int32_t>(c.pictures.size()));
    for (const QString& p : c.pictures) writer.add(path(p));
    writer.commit();
    EXPECT_EQ(read(path(QStringLiteral("written.pak"))), read(path(QStringLiteral("saved.pak"))));
  }
}

// A writer that fails or is dropped part way leaves the old file as it was
// and nothing beside it; a write error names the file chosen.
TEST_F(PackageFileTest, PlainWriterThatFailsKeepsTheOldFile) {
  const QString target = path(QStringLiteral("album.pak"));
  PackageStore older;
  fill(older, 2, 1500, 10);
  TQuavStreams container;
  container.SetCompressed(false);
  PackageFile::save(container, target, older);
  const std::vector<uint8_t> oldFile = read(target);
  const QString good = path(QStringLiteral("dobry.jpg"));
  test::writeFile(local(good), test::jpegOfSize(3000, 77));
  const QString junk = path(QStringLiteral("zly.jpg"));
  test::writeFile(local(junk), test::textBytes(100));

  {
    PackageFile::PlainWriter writer(target, 3);
    writer.add(good);
    EXPECT_THROW(writer.add(junk), EJpegError);
  }
  EXPECT_EQ(read(target), oldFile);
  EXPECT_EQ(files(), QStringList{"album.pak"});
  {
    PackageFile::PlainWriter writer(target, 2);
    writer.add(good);
    EXPECT_THROW(writer.commit(), std::logic_error);  // a picture short
  }
  EXPECT_EQ(read(target), oldFile);
  EXPECT_EQ(files(), QStringList{"album.pak"});
  {
    const FileSizeLimit limit(4096);  // the new file cannot grow past 4 KiB
    PackageFile::PlainWriter writer(target, 2);
    writer.add(good);
    try {
      writer.add(good);
      ADD_FAILURE() << "no error";
    } catch (const EWriteError& e) {
      EXPECT_NE(std::string(e.what()).find(local(target)), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).find("/.album.pak."), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(read(target), oldFile);
  EXPECT_EQ(files(), QStringList{"album.pak"});
}

}  // namespace
}  // namespace kadrix
