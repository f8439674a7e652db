// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/PackageModel.h"

// Qt
#include <QPainter>
#include <QSize>

// Local
#include "display/Thumbnails.h"
#include "platform/Exceptions.h"
#include "platform/JpegImage.h"
#include "store/PackageDocument.h"
#include "store/PackageStore.h"
#include "store/PictureOrder.h"

namespace kadrix {

namespace {

// Whether error says the picture itself is damaged (its bytes are outside
// the data block or not a readable JPEG), not that memory ran short.
bool damagedBy(const std::exception_ptr& error) {
  // Rethrowing is the only way to test the type held by an exception_ptr; any other type,
  // std::bad_alloc included, falls to the last catch and gives false, so the caller raises it
  // again.
  try {
    std::rethrow_exception(error);
  } catch (const EJpegError&) {
    return true;
  } catch (const EReadError&) {
    return true;
  } catch (const EFileChanged&) {
    return true;  // its bytes cannot be read any more
  } catch (...) {
    return false;
  }
}

}  // namespace

// rows_ and generation_ start at the store's own count and generation, so a sync() before any
// change finds nothing to reset.
PackageModel::PackageModel(PackageStore& store, QObject* parent)
    : QAbstractListModel(parent),
      store_(store),
      rows_(store.count()),
      generation_(store.generation()),
      blankCell_(makeBlankCell()) {}

PackageModel::PackageModel(PackageDocument& document, QObject* parent)
    : PackageModel(document.store(), parent) {
  // Only a model built from a document hears of changes; one built from the store alone catches up
  // in sync().
  listen(document);
}

void PackageModel::listen(PackageDocument& document) {
  using D = PackageDocument;
  // An invalid index stands for the root: every row of this flat list is a child of it.
  const QModelIndex top;
  // Pictures count from 1 and rows from 0: inserting 3 pictures at picture 5 announces rows 4 to 6
  // (first - 1 to first + count - 2).
  connect(&document, &D::picturesAboutToBeInserted, this,
          [this, top](int32_t first, int32_t count) { beginInsertRows(top, first - 1, first + count - 2); });
  connect(&document, &D::picturesInserted, this, [this](int32_t, int32_t count) {
    // rows_ grows only between begin and end, so views see the new count exactly when Qt expects
    // it, and caughtUp keeps the next sync() from resetting for this change.
    rows_ += count;
    caughtUp();
    endInsertRows();
  });
  connect(&document, &D::picturesAboutToBeRemoved, this,
          [this, top](int32_t first, int32_t count) { beginRemoveRows(top, first - 1, first + count - 2); });
  connect(&document, &D::picturesRemoved, this, [this](int32_t, int32_t count) {
    rows_ -= count;
    caughtUp();
    endRemoveRows();
    // After endRemoveRows, so the marks and cached thumbnails of keys the store no longer has go
    // with the pictures.
    dropLostPictures();
  });
  connect(&document, &D::picturesAboutToBeMoved, this, [this, top](int32_t first, int32_t count, int32_t to) {
    // Qt names the row the run goes before, counted before the move.
    beginMoveRows(top, first - 1, first + count - 2, top, to < first ? to - 1 : to - 1 + count);
  });
  connect(&document, &D::picturesMoved, this, [this] {
    caughtUp();
    endMoveRows();
  });
  connect(&document, &D::picturesAboutToBeReordered, this,
          [this] { emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint); });
  connect(&document, &D::picturesReordered, this, [this](const std::vector<int32_t>& order) {
    // places is indexed by a picture's old number and read as its new one: each persistent index
    // of picture n moves to row places[n] - 1, and a number outside places gets an invalid index.
    const std::vector<int32_t> places = placesAfter(order);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    for (const QModelIndex& index : from) {
      const int32_t n = pictureNumber(index);
      to << (n >= 1 && size_t(n) < places.size() ? this->index(places[size_t(n)] - 1) : QModelIndex());
    }
    changePersistentIndexList(from, to);
    caughtUp();
    // changePersistentIndexList must run before layoutChanged so views find their indexes already
    // moved.
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  });
  connect(&document, &D::picturesChanged, this, [this](int32_t first, int32_t last) {
    caughtUp();
    // Marks and thumbnails of replaced bytes are dropped first, so the dataChanged below makes
    // views read fresh values; a range reaching past the rows announces nothing.
    dropLostPictures();
    if (rowOf(first).isValid() && rowOf(last).isValid()) emit dataChanged(rowOf(first), rowOf(last));
  });
  connect(&document, &D::packageAboutToBeReset, this, [this] { beginResetModel(); });
  connect(&document, &D::packageReset, this, [this] {
    rows_ = store_.count();
    caughtUp();
    // A reset drops every mark and thumbnail, not only lost keys, before endResetModel lets views
    // read again.
    forgetPackage();
    endResetModel();
  });
}

void PackageModel::caughtUp() { generation_ = store_.generation(); }

void PackageModel::dropLostPictures() {
  std::set<uint64_t> live;
  // One pass over pictures 1 to count collects every key still in use.
  for (int32_t n = 1; n <= store_.count(); ++n) live.insert(store_.pictureKey(n));
  // A failure mark outlives its picture only until this runs; the loader is told the same set.
  std::erase_if(failed_, [&](uint64_t key) { return live.count(key) == 0; });
  loader_.keepOnly(live);
}

void PackageModel::forgetPackage() {
  failed_.clear();
  loader_.forget();
}

PackageModel::~PackageModel() = default;

// A valid parent means a child of a row, and rows have none.
int PackageModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int32_t PackageModel::pictureNumber(const QModelIndex& index) {
  return index.isValid() ? index.row() + 1 : 0;
}

QModelIndex PackageModel::rowOf(int32_t n) const {
  // Checked against rows_, the count views were told, not the store's, so it answers as views see
  // the model while a change is under way.
  return n >= 1 && n <= rows_ ? index(n - 1) : QModelIndex();
}

QVariant PackageModel::data(const QModelIndex& index, int role) const {
  // Rows are checked against rows_ as well; a row the store no longer has a record for gives an
  // empty value at the next line.
  if (!index.isValid() || index.parent().isValid() || index.column() != 0 || index.row() >= rows_) return {};
  const int32_t n = pictureNumber(index);
  const TImageRecord* record = store_.picture(n);
  if (record == nullptr) return {};
  switch (role) {
    case Qt::DisplayRole:
    case NameRole:
      return record->nameText();
    case Qt::AccessibleTextRole:
      // What a screen reader says of a grid's cell, as of the strip's.
      return QStringLiteral("Obraz %1: %2").arg(QString::number(n), record->nameText());
    case KindRole:
      return record->Kind;
    case ExtensionRole:
      return QString::fromLatin1(KindExtension(record->Kind));
    case PictureSizeRole:
      return uprightPictureSize(store_, *record);
    case ByteSizeRole:
      return qint64{record->Size};
    case Qt::DecorationRole:
    case ThumbnailRole: {
      // The cache is the model's own memory of what it has shown: looking
      // into it changes no row.
      const CachedThumbnail* thumbnail = const_cast<PackageModel*>(this)->cachedThumbnail(n);
      if (thumbnail == nullptr) return QImage();
      QImage cell(CellWidth, CellHeight, QImage::Format_RGB32);
      QPainter p(&cell);
      p.drawImage(0, 0, blankCell_);
      drawThumbnail(p, QPoint(0, 0), thumbnail->ThumbBitmap, thumbnail->fit);
      return cell;
    }
    case DamagedRole: {
      // A failure recorded under the picture's key wins; otherwise damage is judged by where its
      // bytes lie.
      if (failed_.count(store_.pictureKey(n)) != 0) return true;
      return !store_.inDataBlock(*record);
    }
    default:
      return {};
  }
}

QHash<int, QByteArray> PackageModel::roleNames() const {
  QHash<int, QByteArray> names = QAbstractListModel::roleNames();
  names.insert(NameRole, "name");
  names.insert(KindRole, "kind");
  names.insert(ExtensionRole, "extension");
  names.insert(PictureSizeRole, "pictureSize");
  names.insert(ByteSizeRole, "byteSize");
  names.insert(ThumbnailRole, "thumbnail");
  names.insert(DamagedRole, "damaged");
  return names;
}

void PackageModel::sync() {
  // Equal generation and count mean every change was already passed on.
  if (store_.generation() == generation_ && store_.count() == rows_) return;
  // Changed past a document: nothing says what changed, so the marks and
  // thumbnails of bytes no picture has any more go, the rest follow the
  // keys.
  beginResetModel();
  rows_ = store_.count();
  caughtUp();
  dropLostPictures();
  endResetModel();
}

void PackageModel::markDamaged(int32_t n) {
  const QModelIndex at = rowOf(n);
  // insert's second is false for a key already marked, so dataChanged is emitted only the first
  // time.
  if (at.isValid() && failed_.insert(store_.pictureKey(n)).second) emit dataChanged(at, at, {DamagedRole});
}

// Reads through data(), so an invalid row gives an empty QVariant and thus false.
bool PackageModel::damaged(int32_t n) const { return data(rowOf(n), DamagedRole).toBool(); }

void PackageModel::loadThumbnails(int32_t first, int32_t last, const PictureStep& starting,
                                  const ThumbnailReady& ready, const PictureDamaged& onDamaged,
                                  const ThumbnailBox& box) {
  // Sync first, so the rows announced below match the store the loader reads.
  sync();
  loader_.loadPage(
      store_, first, last, starting,
      [&](const ThumbnailResult& result) {
        // Set before the error check, so a picture whose header was read but whose decode failed
        // still sets the flag.
        if (result.progressive) store_.setJpegProgressive(*result.progressive);
        const QModelIndex at = rowOf(result.n);
        if (!result.ok()) {
          // A non-damage error leaves this callback and loadThumbnails; pictures handed over
          // before it stay handed over.
          if (!damagedBy(result.error)) std::rethrow_exception(result.error);
          markDamaged(result.n);
          onDamaged(result.n, result.error);
          return;
        }
        ready(result.n, result.thumbnail);
        // ready is called before the announcement, so the caller holds the thumbnail when views
        // react.
        emit dataChanged(at, at, {Qt::DecorationRole, ThumbnailRole});
      },
      box);
}

const CachedThumbnail* PackageModel::cachedThumbnail(int32_t n, const ThumbnailBox& box) {
  return loader_.cached(store_, n, box);
}

void PackageModel::preloadAround(int32_t first, int32_t last, const ThumbnailBox& box) {
  loader_.preloadAround(store_, first, last, box);
}

void PackageModel::cancelPreload() { loader_.cancelPreload(); }

}  // namespace kadrix
