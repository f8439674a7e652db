// SPDX-License-Identifier: GPL-3.0-or-later
// The thumbnail cache and the page loader: thumbnails identical to a fresh
// decode, no decoding when a page comes back, every change of the package
// dropping the cache, parallel decoding leaving the carried progressive flag
// as one-by-one decoding does, the cache's bound, and the background preload
// of the pages next to the one shown.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "display/BandThumbnail.h"
#include "display/ThumbnailCache.h"
#include "display/ThumbnailLoader.h"
#include "display/Thumbnails.h"
#include "platform/Exceptions.h"
#include "platform/JpegImage.h"
#include "platform/MemoryStream.h"
#include "store/PackageStore.h"
#include "support/ExifSegment.h"
#include "support/TestPictures.h"

namespace kadrix {
namespace {

// Picture i (1-based) of the packages here: sizes around and below the
// cell, some progressive, one gray, colours that differ per picture.
std::vector<uint8_t> pictureBytes(int i, int variant = 0) {
  test::JpegSpec recipe;
  recipe.width = i % 4 == 3 ? 120 : 200 + 37 * i;
  recipe.height = i % 4 == 3 ? 90 : 150 + 23 * i;
  recipe.progressive = i % 3 == 0;
  recipe.colour = i == 5 ? test::JpegColour::Gray : test::JpegColour::Colour;
  const int seed = i * 41 + variant * 113;
  recipe.pixel = [seed](int x, int y) {
    return test::Rgb{static_cast<uint8_t>(x * 3 + seed), static_cast<uint8_t>(y * 5 + seed * 7),
                     static_cast<uint8_t>((x ^ y) + seed * 13)};
  };
  return test::makeJpeg(recipe);
}

// A store holding the given pictures' bytes as they are.
void fill(PackageStore& s, const std::vector<std::vector<uint8_t>>& pictures) {
  s.newPackage(QStringLiteral("test"));
  TImageRecord r = TImageRecord::templateRecord();
  r.Kind = 1;
  for (const auto& bytes : pictures) s.appendPicture(r, bytes);
}

// The same pictures read again as another package: the same bytes, under
// new keys.
void renew(PackageStore& s, const std::vector<std::vector<uint8_t>>& pictures) { fill(s, pictures); }

std::vector<std::vector<uint8_t>> pictures(int count, int variant = 0) {
  std::vector<std::vector<uint8_t>> result;
  for (int i = 1; i <= count; ++i) result.push_back(pictureBytes(i, variant));
  return result;
}

// What the strip gets for each cell, in the order it gets it.
struct Cell {
  int32_t n;
  QImage thumb;
  int32_t w, h, x, y;
};

bool operator==(const Cell& a, const Cell& b) {
  return a.n == b.n && a.thumb == b.thumb && a.w == b.w && a.h == b.h && a.x == b.x && a.y == b.y;
}

// Counts full-size decodes; safe on the worker threads.
struct Counted {
  std::shared_ptr<std::atomic<int>> decodes = std::make_shared<std::atomic<int>>(0);
  void attach(ThumbnailLoader& loader) const {
    loader.setDecode([d = decodes](const JpegImage& jpeg, QImage& thumb, const ThumbnailBox& box) {
      ++*d;
      return bandDecode()(jpeg, thumb, box);
    });
  }
  int take() const { return decodes->exchange(0); }
};

// A page as the strip's model takes it: the carried flag set from each
// result, the first error raised.
std::vector<Cell> loadPage(ThumbnailLoader& loader, PackageStore& s, int32_t first) {
  std::vector<Cell> cells;
  const int32_t last = std::min(first + 4, s.count());
  loader.loadPage(
      s, first, last, [](int32_t) {},
      [&](const ThumbnailResult& r) {
        if (r.progressive) s.setJpegProgressive(*r.progressive);
        if (!r.ok()) std::rethrow_exception(r.error);
        const CachedThumbnail& t = r.thumbnail;
        cells.push_back({r.n, t.ThumbBitmap, t.fit.ThumbWidth, t.fit.ThumbHeight, t.fit.ThumbOffsetX,
                         t.fit.ThumbOffsetY});
      });
  return cells;
}

// The same page made one picture at a time by the store's LoadImageBitmap
// and FormatujMiniaturki, with no cache.
std::vector<Cell> referencePage(PackageStore& s, int32_t first) {
  std::vector<Cell> cells;
  for (int32_t n = first; n <= std::min(first + 4, s.count()); ++n) {
    const LoadedPicture picture = s.LoadImageBitmap(*s.picture(n));
    QImage thumb;
    const ThumbnailFit fit = FormatujMiniaturki(picture.SourceBitmap, thumb);
    cells.push_back({n, thumb, fit.ThumbWidth, fit.ThumbHeight, fit.ThumbOffsetX, fit.ThumbOffsetY});
  }
  return cells;
}

// What a page leaves in the store besides the package: the one carried flag.
struct Leftovers {
  bool progressive;

  static Leftovers of(const PackageStore& s) { return {s.jpegProgressive()}; }
};

void expectSameJpeg(const Leftovers& a, const Leftovers& b) { EXPECT_EQ(a.progressive, b.progressive); }

TEST(ThumbnailLoaderTest, PagesMatchFreshDecodingAndPagingBackDecodesNothing) {
  for (unsigned threads : {1u, 2u, 4u}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    PackageStore s;
    fill(s, pictures(12));
    ThumbnailLoader loader;
    loader.setThreads(threads);
    Counted counted;
    counted.attach(loader);

    struct Step {
      int32_t first;
      int decodes;
    };
    // First page, page forward, last page, page back, first page again.
    for (const Step step : {Step{1, 5}, Step{6, 5}, Step{11, 2}, Step{6, 0}, Step{1, 0}, Step{8, 0}}) {
      SCOPED_TRACE(testing::Message() << "page from " << step.first);
      const std::vector<Cell> cells = loadPage(loader, s, step.first);
      EXPECT_EQ(counted.take(), step.decodes);
      EXPECT_EQ(cells, referencePage(s, step.first));
    }
  }
}

TEST(ThumbnailLoaderTest, StoreIsLeftAsOneByOneDecodingLeavesIt) {
  // Pages whose last picture is progressive (3, 6, 9) or baseline, decoded or
  // cached; the progressive flag decides how a later BMP is encoded.
  struct Case {
    const char* name;
    int32_t warmFirst;  // a page loaded before, 0 for none
    int32_t first;
  };
  const Case cases[] = {
      {"cold, last progressive", 0, 2},   {"cold, last baseline", 0, 3},
      {"cold, single picture", 0, 12},    {"cached, last progressive", 2, 2},
      {"cached, last baseline", 3, 3},    {"half cached, last decoded", 1, 4},
      {"half cached, last cached", 6, 4},
  };
  for (unsigned threads : {1u, 2u, 3u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << threads << " threads");
      PackageStore s;
      fill(s, pictures(12));
      ThumbnailLoader loader;
      loader.setThreads(threads);
      if (c.warmFirst != 0) loadPage(loader, s, c.warmFirst);
      s.setJpegProgressive(true);
      const std::vector<Cell> expected = referencePage(s, c.first);
      const Leftovers reference = Leftovers::of(s);

      s.setJpegProgressive(true);
      EXPECT_EQ(loadPage(loader, s, c.first), expected);
      expectSameJpeg(Leftovers::of(s), reference);
    }
  }
}

TEST(ThumbnailLoaderTest, UndecodablePictureGivesLoadImageBitmapsErrorAsAValue) {
  // Picture 7's header is destroyed; picture 6 before it is progressive, and
  // a failed header read keeps the flag the picture before it left.
  for (unsigned threads : {1u, 2u}) {
    for (bool cachedBefore : {false, true}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, cached before: " << cachedBefore);
      PackageStore s;
      std::vector<std::vector<uint8_t>> eight = pictures(8);
      std::fill(eight[6].begin(), eight[6].begin() + 16, uint8_t{0});
      fill(s, eight);
      ThumbnailLoader loader;
      loader.setThreads(threads);
      Counted counted;
      counted.attach(loader);
      if (cachedBefore) loadPage(loader, s, 2);

      std::string expectedMessage;
      s.setJpegProgressive(false);
      try {
        referencePage(s, 3);
      } catch (const Exception& e) {
        expectedMessage = e.what();
      }
      ASSERT_FALSE(expectedMessage.empty());
      const Leftovers reference = Leftovers::of(s);

      // The loader hands every picture over, the damaged one as its error,
      // and leaves the store alone; each picture is decoded once at most.
      counted.take();
      s.setJpegProgressive(false);
      std::vector<int32_t> started;
      std::vector<ThumbnailResult> results;
      loader.loadPage(
          s, 3, 7, [&](int32_t n) { started.push_back(n); },
          [&](const ThumbnailResult& r) { results.push_back(r); });
      EXPECT_FALSE(s.jpegProgressive());
      EXPECT_EQ(counted.take(), cachedBefore ? 0 : 4);  // 7 fails at its header, before a decode
      EXPECT_EQ(started, (std::vector<int32_t>{3, 4, 5, 6, 7}));
      ASSERT_EQ(results.size(), 5u);
      for (int32_t n = 3; n <= 6; ++n) {
        EXPECT_EQ(results[static_cast<size_t>(n - 3)].n, n);
        EXPECT_TRUE(results[static_cast<size_t>(n - 3)].ok());
      }
      const ThumbnailResult& failed = results[4];
      EXPECT_EQ(failed.n, 7);
      ASSERT_FALSE(failed.ok());
      EXPECT_FALSE(failed.progressive.has_value());
      try {
        std::rethrow_exception(failed.error);
      } catch (const EJpegError& e) {
        EXPECT_EQ(std::string(e.what()), expectedMessage);
      }

      // Taken as the strip's model takes it: the cells before it, the flag
      // the one-by-one decoding leaves, the error raised.
      s.setJpegProgressive(false);
      std::vector<int32_t> drawn;
      try {
        loader.loadPage(
            s, 3, 7, [](int32_t) {},
            [&](const ThumbnailResult& r) {
              if (r.progressive) s.setJpegProgressive(*r.progressive);
              if (!r.ok()) std::rethrow_exception(r.error);
              drawn.push_back(r.n);
            });
        ADD_FAILURE() << "no error";
      } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), expectedMessage);
      }
      EXPECT_EQ(drawn, (std::vector<int32_t>{3, 4, 5, 6}));
      expectSameJpeg(Leftovers::of(s), reference);
      EXPECT_TRUE(reference.progressive);
      // Nothing is cached for it: the next attempt fails the same way.
      EXPECT_THROW(loadPage(loader, s, 7), EJpegError);
    }
  }
}

// Thumbnails are kept under the pictures' keys: a change decodes again only
// the pictures whose bytes are new to the package, and what is kept is
// still each picture's own thumbnail where it now stands.
TEST(ThumbnailLoaderTest, AChangeDecodesOnlyThePicturesWhoseBytesAreNew) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto file = [&](int i, int variant) {
    const QString path = dir.filePath(QStringLiteral("v%1_%2.jpg").arg(variant).arg(i));
    QFile f(path);
    const std::vector<uint8_t> bytes = pictureBytes(i, variant);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size())) {
      ADD_FAILURE() << "cannot write " << path.toStdString();
    }
    return path;
  };
  const auto addFiles = [&](PackageStore& s, int count, int variant) {
    for (int i = 1; i <= count; ++i) {
      const int32_t slot = s.Ajouter(file(i, variant));
      ASSERT_EQ(slot, s.count());
    }
  };

  struct Change {
    const char* name;
    std::function<void(PackageStore&)> apply;
    int decoded;  // of the first page, after the change
  };
  const Change changes[] = {
      {"add", [&](PackageStore& s) { s.Ajouter(file(9, 1)); }, 0},
      {"insert", [&](PackageStore& s) { s.Wstawiaj(1, file(2, 1)); }, 1},
      {"delete", [&](PackageStore& s) { s.deletePicture(2); }, 1},
      // Paste inserts the copied picture's file like insert, here its own
      // bytes again: same picture, same size, another place.
      {"paste", [&](PackageStore& s) { s.Wstawiaj(1, file(1, 0)); }, 1},
      {"move", [&](PackageStore& s) { s.movePictures(1, 2, 4); }, 0},
      {"rename", [&](PackageStore& s) { s.renamePicture(3, "inna"); }, 0},
      // New, then the same number of pictures of the same sizes: records
      // equal to the old ones, pixels not.
      {"new",
       [&](PackageStore& s) {
         s.newPackage(QStringLiteral("nowy"));
         addFiles(s, 7, 2);
       },
       5},
      {"open",
       [&](PackageStore& s) {
         PackageStore other;
         other.newPackage(QStringLiteral("inny"));
         addFiles(other, 7, 3);
         s.ChargerUnPaquet(other.WritePackage(), QStringLiteral("inny.pak"));
       },
       5},
      // The bytes move within the data block; they are the same bytes.
      {"compaction", [&](PackageStore& s) { s.ReorganizujPakiet(); }, 0},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    PackageStore s;
    s.newPackage(QStringLiteral("test"));
    addFiles(s, 7, 0);
    ThumbnailLoader loader;
    Counted counted;
    counted.attach(loader);
    loadPage(loader, s, 1);
    loadPage(loader, s, 1);
    ASSERT_EQ(counted.take(), 5);

    const uint64_t generation = s.generation();
    change.apply(s);
    EXPECT_NE(s.generation(), generation);
    const std::vector<Cell> cells = loadPage(loader, s, 1);
    EXPECT_EQ(counted.take(), change.decoded);
    EXPECT_EQ(cells, referencePage(s, 1));
  }
}

TEST(ThumbnailLoaderTest, SavingKeepsTheCache) {
  PackageStore s;
  fill(s, pictures(6));
  ThumbnailLoader loader;
  Counted counted;
  counted.attach(loader);
  loadPage(loader, s, 1);
  counted.take();
  s.WritePackage();
  s.withInnerPackage([](MemoryStream&) {});
  EXPECT_EQ(loadPage(loader, s, 1), referencePage(s, 1));
  EXPECT_EQ(counted.take(), 0);
}

// The strip's exact thumbnails and the grid's scaled ones of the same cell
// are different entries: each view gets its own kind, whichever was made
// first, and each kind is decoded once.
TEST(ThumbnailLoaderTest, TheStripsAndTheGridsThumbnailsAreKeptApart) {
  const ThumbnailBox strip{};
  const ThumbnailBox grid{CellWidth, CellHeight, 1.0, ThumbnailKind::Scaled};
  // Pictures large enough for the grid to decode them at an eighth, and
  // each kind's thumbnails of them.
  std::vector<std::vector<uint8_t>> large;
  std::map<ThumbnailKind, std::vector<QImage>> made;
  for (int i = 1; i <= 3; ++i) {
    test::JpegSpec recipe;
    recipe.width = 1280 + 8 * i;
    recipe.height = 960;
    recipe.pixel = [i](int x, int y) {
      return test::Rgb{uint8_t((x ^ y) * i), uint8_t(y / 4), uint8_t(x / 5)};
    };
    large.push_back(test::makeJpeg(recipe));
    JpegImage jpeg;
    jpeg.loadFromBytes(large.back());
    fitJpegInBands(large.back(), made[ThumbnailKind::Exact].emplace_back(), strip);
    fitJpegScaled(jpeg, made[ThumbnailKind::Scaled].emplace_back(), grid);
    ASSERT_FALSE(made[ThumbnailKind::Exact].back() == made[ThumbnailKind::Scaled].back());
  }
  PackageStore s;
  fill(s, large);
  ThumbnailLoader loader;
  Counted counted;
  counted.attach(loader);
  for (const char* round : {"made", "from the cache"}) {
    for (const ThumbnailBox& box : {strip, grid}) {
      SCOPED_TRACE(testing::Message() << round << ", " << (box == strip ? "strip" : "grid"));
      std::vector<QImage> page;
      loader.loadPage(
          s, 1, 3, [](int32_t) {}, [&](const ThumbnailResult& r) { page.push_back(r.thumbnail.ThumbBitmap); },
          box);
      EXPECT_EQ(counted.take(), round == std::string("made") ? 3 : 0);
      EXPECT_EQ(page, made[box.kind]);
      EXPECT_TRUE(loader.cached(s, 2, box)->ThumbBitmap == made[box.kind][1]);
    }
  }
}

TEST(ThumbnailCacheTest, KeepsTheMostRecentlyUsedWithinItsCapacity) {
  ThumbnailCache cache(3);
  for (uint64_t key = 1; key <= 3; ++key)
    cache.insert(key, CachedThumbnail{QImage(int(key), 1, QImage::Format_BGR888), {}});
  ASSERT_NE(cache.find(1), nullptr);  // 1 becomes the most recent
  cache.insert(4, {});
  EXPECT_EQ(cache.size(), 3u);
  EXPECT_EQ(cache.find(2), nullptr);  // the least recent went
  EXPECT_NE(cache.find(1), nullptr);
  EXPECT_EQ(cache.find(1)->ThumbBitmap.width(), 1);
  // Pictures gone: their thumbnails go, the others stay.
  cache.keepOnly([](uint64_t key) { return key != 3; });
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache.find(3), nullptr);
  EXPECT_NE(cache.find(4), nullptr);
  cache.forget();
  EXPECT_EQ(cache.size(), 0u);
}

// A protected package's thumbnails are overwritten when it goes (forget),
// when its pictures go (keepOnly) and by wipe: every bitmap the cache alone holds, never one a view still
// holds (it stays on screen), and nothing of a plain package. The bitmaps
// are made over buffers of the test's own, so that what happened to their
// pixels can be read after the cache let them go.
TEST(ThumbnailCacheTest, AProtectedPackagesThumbnailsAreWipedWhenItGoes) {
  struct Case {
    const char* name;
    bool sensitive;
    enum class How { Forget, PicturesGone, Wipe } how;
  };
  for (const Case c : {Case{"plain, another package", false, Case::How::Forget},
                       Case{"plain, pictures gone", false, Case::How::PicturesGone},
                       Case{"protected, another package", true, Case::How::Forget},
                       Case{"protected, pictures gone", true, Case::How::PicturesGone},
                       Case{"protected, wipe", true, Case::How::Wipe}}) {
    SCOPED_TRACE(c.name);
    constexpr int kSide = 8;
    std::vector<std::vector<uchar>> pixels(3, std::vector<uchar>(kSide * kSide * 4, 0xAB));
    ThumbnailCache cache;
    cache.setSensitive(c.sensitive);
    for (uint64_t key = 1; key <= 3; ++key) {
      QImage over(pixels[size_t(key - 1)].data(), kSide, kSide, QImage::Format_RGB32);
      cache.insert(key, CachedThumbnail{over, {}});
    }
    const QImage onScreen = cache.find(2)->ThumbBitmap;  // a view holds picture 2
    switch (c.how) {
      case Case::How::Forget:
        cache.forget();
        break;
      case Case::How::PicturesGone:
        cache.keepOnly([](uint64_t) { return false; });
        break;
      case Case::How::Wipe:
        cache.wipe();
        break;
    }
    EXPECT_EQ(cache.size(), 0u);
    const std::vector<uchar> untouched(kSide * kSide * 4, 0xAB);
    const std::vector<uchar> zeros(kSide * kSide * 4, 0);
    EXPECT_EQ(pixels[0], c.sensitive ? zeros : untouched);
    EXPECT_EQ(pixels[1], untouched);
    EXPECT_EQ(pixels[2], c.sensitive ? zeros : untouched);
    EXPECT_EQ(onScreen.pixel(0, 0), qRgb(0xAB, 0xAB, 0xAB));
  }
}

TEST(ThumbnailLoaderTest, PagesBeyondTheCapacityDecodeAgain) {
  PackageStore s;
  fill(s, pictures(15));
  ThumbnailLoader loader(10);
  Counted counted;
  counted.attach(loader);
  for (int32_t first : {1, 6, 11}) loadPage(loader, s, first);
  EXPECT_EQ(counted.take(), 15);
  EXPECT_EQ(loader.cache().size(), 10u);
  // Two pages fit: the oldest went, the newest stayed.
  EXPECT_EQ(loadPage(loader, s, 1), referencePage(s, 1));
  EXPECT_EQ(counted.take(), 5);
  EXPECT_EQ(loadPage(loader, s, 11), referencePage(s, 11));
  EXPECT_EQ(counted.take(), 0);
}

TEST(ThumbnailPreloadTest, NeighbouringPagesComeFromMemory) {
  for (unsigned threads : {1u, 2u}) {
    SCOPED_TRACE(threads);
    PackageStore s;
    std::vector<std::vector<uint8_t>> taken = pictures(13);
    taken[11] = test::withExifOrientation(taken[11], 6);  // 12 stands upright turned
    fill(s, taken);
    ThumbnailLoader loader;
    loader.setThreads(threads);
    Counted counted;
    counted.attach(loader);
    loadPage(loader, s, 6);
    ASSERT_EQ(counted.take(), 5);
    loader.preloadAround(s, 6, 10);
    loader.finishPreload();
    EXPECT_EQ(counted.take(), 8);  // 11..13 after, 1..5 before
    // The same cells as a loader without preload makes (upright, as it does).
    ThumbnailLoader plain;
    EXPECT_EQ(loadPage(loader, s, 11), loadPage(plain, s, 11));
    EXPECT_EQ(loadPage(loader, s, 1), loadPage(plain, s, 1));
    EXPECT_EQ(counted.take(), 0);
    // A preload made for the pictures before they were replaced is never
    // shown.
    loader.cache().clear();
    loader.preloadAround(s, 1, 5);  // 6..10
    renew(s, taken);
    loader.finishPreload();
    counted.take();
    EXPECT_EQ(loadPage(loader, s, 6), referencePage(s, 6));
    EXPECT_EQ(counted.take(), 5);
  }
}

// A decode that holds the first picture until released, on one thread.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool open = false;

  void attach(ThumbnailLoader& loader, const Counted& counted) {
    loader.setDecode(
        [this, d = counted.decodes](const JpegImage& jpeg, QImage& thumb, const ThumbnailBox& box) {
          ++*d;
          std::unique_lock lock(mutex);
          entered = true;
          changed.notify_all();
          changed.wait(lock, [&] { return open; });
          return bandDecode()(jpeg, thumb, box);
        });
  }
  void waitEntered() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return entered; });
  }
  void release() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
};

TEST(ThumbnailPreloadTest, CancelledWorkStops) {
  PackageStore s;
  fill(s, pictures(15));
  ThumbnailLoader loader;
  loader.setThreads(1);
  Counted counted;
  Gate gate;
  gate.attach(loader, counted);
  loader.preloadAround(s, 1, 5);  // 6..10 queued
  gate.waitEntered();             // picture 6 is being decoded
  loader.cancelPreload();
  gate.release();
  loader.finishPreload();
  EXPECT_EQ(counted.take(), 1);
  EXPECT_NE(loader.cached(s, 6), nullptr);
  EXPECT_EQ(loader.cached(s, 7), nullptr);
}

// A picture being decoded for the package before a change is queued again
// for the package after it: the old result is never shown.
TEST(ThumbnailPreloadTest, AChangeQueuesThePictureBeingPreloadedAgain) {
  PackageStore s;
  fill(s, pictures(10));
  ThumbnailLoader loader;
  loader.setThreads(1);
  Counted counted;
  Gate gate;
  gate.attach(loader, counted);
  loader.preloadAround(s, 1, 5);  // 6..10 queued
  gate.waitEntered();             // picture 6 is being decoded
  renew(s, pictures(10));
  loader.preloadAround(s, 1, 5);  // 6..10 again, for the new pictures
  gate.release();
  loader.finishPreload();
  EXPECT_EQ(counted.take(), 6);
  EXPECT_NE(loader.cached(s, 6), nullptr);
}

TEST(ThumbnailPreloadTest, APageTakesThePictureBeingPreloaded) {
  PackageStore s;
  fill(s, pictures(10));
  ThumbnailLoader loader;
  loader.setThreads(1);
  Counted counted;
  Gate gate;
  gate.attach(loader, counted);
  loader.preloadAround(s, 1, 5);  // 6..10 queued
  gate.waitEntered();             // picture 6 is being decoded
  std::thread opener([&] { gate.release(); });
  // The page waits for picture 6 instead of decoding it again, and the
  // pictures still queued are decoded once, by whichever gets them first.
  const std::vector<Cell> cells = loadPage(loader, s, 6);
  opener.join();
  loader.finishPreload();
  EXPECT_EQ(counted.take(), 5);
  EXPECT_EQ(cells, referencePage(s, 6));
}

}  // namespace
}  // namespace kadrix
