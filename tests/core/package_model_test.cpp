// SPDX-License-Identifier: GPL-3.0-or-later
// The package model and the selection every view shares: a row per picture
// with its roles read from the store, a reset exactly when a store changed
// past a document, thumbnails handed over with the carried flag set and
// damage marked, and CurrentIndex kept in the item selection, past the last picture
// included.
#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdint>
#include <string>
#include <vector>

#include "display/PackageModel.h"
#include "display/PictureSelection.h"
#include "display/Thumbnails.h"
#include "platform/Exceptions.h"
#include "platform/JpegImage.h"
#include "store/PackageStore.h"
#include "support/ExifSegment.h"
#include "support/TestBytes.h"
#include "support/TestPictures.h"

namespace kadrix {
namespace {

// Picture files written on the spot and added to a store as the user adds
// them: picture i is 200 + 10 i by 150 pixels, progressive when i is even.
class Pictures {
 public:
  QString write(int i, int orientation = 1) {
    test::JpegSpec recipe;
    recipe.width = 200 + 10 * i;
    recipe.height = 150;
    recipe.progressive = i % 2 == 0;
    recipe.pixel = [i](int x, int y) {
      return test::Rgb{static_cast<uint8_t>(x + 40 * i), static_cast<uint8_t>(y),
                       static_cast<uint8_t>(x ^ y)};
    };
    std::vector<uint8_t> bytes = test::makeJpeg(recipe);
    if (orientation != 1) bytes = test::withExifOrientation(bytes, orientation);
    const QString path = dir_.filePath(QStringLiteral("obraz%1.jpg").arg(i));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size())) {
      ADD_FAILURE() << "cannot write " << path.toStdString();
    }
    return path;
  }

  void add(PackageStore& s, int count) {
    for (int i = 1; i <= count; ++i) s.Ajouter(write(i));
  }

 private:
  QTemporaryDir dir_;
};

QVariant role(const PackageModel& m, int32_t n, int role) { return m.data(m.rowOf(n), role); }

// The picture numbers a model announces as changed, in order.
void watchChanges(PackageModel& m, std::vector<int32_t>& changed) {
  QObject::connect(&m, &QAbstractItemModel::dataChanged, [&changed](const QModelIndex& from) {
    changed.push_back(PackageModel::pictureNumber(from));
  });
}

TEST(PackageModelTest, OneRowPerPictureWithItsRoles) {
  Pictures files;
  PackageStore s;
  s.newPackage(QStringLiteral("test"));
  files.add(s, 2);
  s.Ajouter(files.write(3, 6));  // stored 230 x 150, seen turned a quarter
  PackageModel m(s);
  ASSERT_EQ(m.rowCount(), 3);
  EXPECT_EQ(m.rowCount(m.index(0)), 0);  // a list: no children
  EXPECT_EQ(PackageModel::pictureNumber(m.index(2)), 3);
  EXPECT_EQ(m.rowOf(3), m.index(2));
  EXPECT_FALSE(m.rowOf(0).isValid());
  EXPECT_FALSE(m.rowOf(4).isValid());

  struct Row {
    int32_t n;
    const char* name;
    QSize seen;
  };
  for (const Row& r :
       {Row{1, "obraz1", {210, 150}}, Row{2, "obraz2", {220, 150}}, Row{3, "obraz3", {150, 230}}}) {
    SCOPED_TRACE(r.n);
    EXPECT_EQ(role(m, r.n, Qt::DisplayRole).toString(), QString::fromLatin1(r.name));
    EXPECT_EQ(role(m, r.n, PackageModel::NameRole).toString(), QString::fromLatin1(r.name));
    EXPECT_EQ(role(m, r.n, PackageModel::KindRole).toInt(), 1);
    EXPECT_EQ(role(m, r.n, PackageModel::ExtensionRole).toString(), QStringLiteral(".jpg"));
    EXPECT_EQ(role(m, r.n, PackageModel::PictureSizeRole).toSize(), r.seen);
    EXPECT_EQ(role(m, r.n, PackageModel::ByteSizeRole).toLongLong(),
              static_cast<qint64>(s.pictureBytes(r.n).size()));
    EXPECT_EQ(role(m, r.n, PackageModel::ByteSizeRole).toLongLong(), s.picture(r.n)->Size);
    EXPECT_FALSE(role(m, r.n, PackageModel::DamagedRole).toBool());
    // Nothing shown yet: no thumbnail, and reading the role decodes nothing.
    EXPECT_TRUE(role(m, r.n, PackageModel::ThumbnailRole).value<QImage>().isNull());
  }
  EXPECT_FALSE(m.data(QModelIndex(), Qt::DisplayRole).isValid());
  EXPECT_TRUE(m.roleNames().contains(PackageModel::DamagedRole));
}

TEST(PackageModelTest, ResetsExactlyWhenThePackageChanged) {
  Pictures files;
  PackageStore s;
  s.newPackage(QStringLiteral("test"));
  files.add(s, 3);
  PackageModel m(s);
  int resets = 0;
  QObject::connect(&m, &QAbstractItemModel::modelReset, [&] { ++resets; });

  m.sync();
  s.WritePackage();  // saving changes no picture
  m.sync();
  EXPECT_EQ(resets, 0);

  s.deletePicture(1);
  // Until it is told, the model keeps its rows; the one gone reads as empty.
  EXPECT_EQ(m.rowCount(), 3);
  EXPECT_FALSE(role(m, 3, PackageModel::NameRole).isValid());
  m.sync();
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(m.rowCount(), 2);
  EXPECT_EQ(role(m, 1, PackageModel::NameRole).toString(), QStringLiteral("obraz2"));

  s.Wstawiaj(1, files.write(7));
  m.sync();
  m.sync();
  EXPECT_EQ(resets, 2);
  EXPECT_EQ(role(m, 1, PackageModel::NameRole).toString(), QStringLiteral("obraz7"));
}

// The cell the strip draws for picture n from a fresh decode.
QImage freshCell(PackageStore& s, int32_t n) {
  QImage thumb;
  const ThumbnailFit fit = FormatujMiniaturki(s.loadUprightPicture(*s.picture(n)).SourceBitmap, thumb);
  QImage cell(CellWidth, CellHeight, QImage::Format_RGB32);
  QPainter p(&cell);
  p.drawImage(0, 0, makeBlankCell());
  p.drawImage(fit.ThumbOffsetX, fit.ThumbOffsetY, thumb);
  return cell;
}

TEST(PackageModelTest, ShownThumbnailsCarryTheFlagAndBecomeCells) {
  Pictures files;
  PackageStore s;
  s.newPackage(QStringLiteral("test"));
  files.add(s, 3);  // 2 progressive
  PackageModel m(s);
  m.thumbnails().setThreads(2);
  std::vector<int32_t> changed;
  watchChanges(m, changed);

  for (const auto& [last, progressive] : {std::pair{2, true}, std::pair{3, false}}) {
    SCOPED_TRACE(last);
    s.setJpegProgressive(!progressive);
    std::vector<int32_t> handed;
    m.loadThumbnails(
        1, last, [](int32_t) {}, [&](int32_t n, const CachedThumbnail&) { handed.push_back(n); },
        [](int32_t n, const std::exception_ptr&) { ADD_FAILURE() << n; });
    EXPECT_EQ(handed.size(), static_cast<size_t>(last));
    EXPECT_EQ(s.jpegProgressive(), progressive);  // the last picture shown decides
  }
  EXPECT_EQ(changed, (std::vector<int32_t>{1, 2, 1, 2, 3}));
  for (int32_t n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(role(m, n, PackageModel::ThumbnailRole).value<QImage>(), freshCell(s, n));
    EXPECT_EQ(role(m, n, Qt::DecorationRole).value<QImage>(), freshCell(s, n));
  }
}

TEST(PackageModelTest, APictureThatFailsIsDamagedAndThePageGoesOn) {
  Pictures files;
  PackageStore s;
  s.newPackage(QStringLiteral("test"));
  files.add(s, 4);
  // Picture 3's header destroyed, as in a damaged file.
  std::vector<uint8_t> damaged = test::toVector(s.pictureBytes(3));
  std::fill(damaged.begin(), damaged.begin() + 16, uint8_t{0});
  s.replacePicture(3, *s.picture(3), damaged);
  PackageModel m(s);
  std::vector<int32_t> changed;
  watchChanges(m, changed);

  s.setJpegProgressive(false);
  std::vector<int32_t> handed, failed;
  const auto load = [&](int32_t first, int32_t last) {
    m.loadThumbnails(
        first, last, [](int32_t) {}, [&](int32_t n, const CachedThumbnail&) { handed.push_back(n); },
        [&](int32_t n, const std::exception_ptr& error) {
          failed.push_back(n);
          EXPECT_THROW(std::rethrow_exception(error), EJpegError);
        });
  };
  load(1, 3);
  EXPECT_EQ(handed, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(failed, (std::vector<int32_t>{3}));
  EXPECT_TRUE(s.jpegProgressive());  // picture 2's: 3's header could not be read
  load(3, 4);                        // the page goes on past it
  EXPECT_EQ(handed, (std::vector<int32_t>{1, 2, 4}));
  EXPECT_EQ(failed, (std::vector<int32_t>{3, 3}));
  EXPECT_TRUE(role(m, 3, PackageModel::DamagedRole).toBool());
  EXPECT_TRUE(m.damaged(3));
  EXPECT_FALSE(role(m, 4, PackageModel::DamagedRole).toBool());
  EXPECT_EQ(changed, (std::vector<int32_t>{1, 2, 3, 4}));  // announced damaged once

  // Marked from elsewhere (the preview), announced the same way.
  m.markDamaged(4);
  EXPECT_TRUE(m.damaged(4));
  EXPECT_EQ(changed.back(), 4);
  EXPECT_FALSE(m.damaged(9));

  // The marks follow their pictures' bytes: the picture deleted takes its
  // mark along, picture 4 (now 3) keeps its own, and new bytes have none.
  s.deletePicture(3);
  m.sync();
  EXPECT_TRUE(role(m, 3, PackageModel::DamagedRole).toBool());
  const auto first = s.pictureBytes(1);
  const std::vector<uint8_t> fresh(first.data(), first.data() + first.size());
  s.replacePicture(3, *s.picture(1), fresh);
  m.sync();
  EXPECT_FALSE(role(m, 3, PackageModel::DamagedRole).toBool());
}

TEST(PictureSelectionTest, CurrentIndexLivesInTheItemSelection) {
  Pictures files;
  PackageStore s;
  s.newPackage(QStringLiteral("test"));
  files.add(s, 4);
  PackageModel m(s);
  PictureSelection selection(m);
  QItemSelectionModel& items = selection.itemSelection();
  std::vector<int32_t> changes;
  QObject::connect(&selection, &PictureSelection::currentChanged, [&](int32_t n) { changes.push_back(n); });
  EXPECT_EQ(selection.current(), 0);
  EXPECT_FALSE(items.currentIndex().isValid());

  selection.setCurrent(3);
  EXPECT_EQ(items.currentIndex(), m.rowOf(3));
  EXPECT_EQ(items.selectedIndexes(), QModelIndexList{m.rowOf(3)});
  // Past the last picture: the number stays, the item selection is empty.
  selection.setCurrent(6);
  EXPECT_EQ(selection.current(), 6);
  EXPECT_FALSE(items.currentIndex().isValid());
  EXPECT_TRUE(items.selectedIndexes().isEmpty());
  selection.setCurrent(6);
  EXPECT_EQ(changes, (std::vector<int32_t>{3, 6}));

  // Another view moves the current row: the number follows.
  items.setCurrentIndex(m.rowOf(2), QItemSelectionModel::ClearAndSelect);
  EXPECT_EQ(selection.current(), 2);
  EXPECT_EQ(changes, (std::vector<int32_t>{3, 6, 2}));

  // A reset keeps the number and selects its row again while it is one.
  s.deletePicture(4);
  m.sync();
  EXPECT_EQ(selection.current(), 2);
  EXPECT_EQ(items.currentIndex(), m.rowOf(2));
  selection.setCurrent(3);
  s.deletePicture(3);
  m.sync();
  EXPECT_EQ(selection.current(), 3);
  EXPECT_FALSE(items.currentIndex().isValid());
}

}  // namespace
}  // namespace kadrix
