// SPDX-License-Identifier: GPL-3.0-or-later
// PackageModel: the open package as a Qt item model, the one source every
// view of its pictures reads (the strip; a grid, the preview's browsing and
// the accessibility tree read the same one and share one PictureSelection).
//
// Rows: one per picture, in package order; row r is picture r + 1 (the
// design's numbers start at 1: pictureNumber() and rowOf() convert). One
// column, no children. Roles of a row:
//   Qt::DisplayRole, NameRole  QString  the picture's name
//   Qt::AccessibleTextRole     QString  "Obraz <number>: <name>", as screen
//                                       readers name a cell
//   KindRole                   int      its Kind: 0 BMP, 1 JPEG (another value
//                                       only in a damaged package)
//   ExtensionRole              QString  KindExtension of it: ".bmp", ".jpg", "?"
//   PictureSizeRole            QSize    the size it is seen at: the stored
//                                       width x height, turned by its EXIF
//                                       orientation (uprightPictureSize)
//   ByteSizeRole               qint64   its stored bytes (the record's Size)
//   Qt::DecorationRole,        QImage   its cell as the strip draws it
//   ThumbnailRole                       (CellWidth x CellHeight: the blank cell,
//                                       the thumbnail at its place) when the
//                                       thumbnail is in memory, a null image
//                                       otherwise; reading a role never decodes
//   DamagedRole                bool     its bytes lie outside the data block,
//                                       or reading or decoding these bytes
//                                       failed
//
// Keeping up with the package: the model listens to the package's document
// (store/PackageDocument.h) and passes each change on as Qt's models do:
// pictures inserted, removed and moved as rows inserted, removed and moved,
// another order as a layout change, pictures renamed, turned or replaced as
// dataChanged of their rows; only a new, opened, recovered or closed package
// resets it. A model over a store no document owns (a benchmark's), or a
// store changed past its document, catches up in sync(), which resets the
// model when the store's generation or count differs from what it last saw.
// The model's own entry points sync first.
//
// What is derived from a picture's bytes (its thumbnails, its damage mark)
// is kept under the picture's key (PackageStore::pictureKey), so it follows
// the picture through moves, renames and the changes of other pictures, and
// is dropped when its bytes are replaced or the picture goes. A reset drops
// it all (wiped when the package was protected).
//
// Thumbnails: loadThumbnails(first, last, starting, ready, onDamaged, box)
// hands over the thumbnails for a cell of box (ThumbnailBox: the strip's
// 160 x 120 at ratio 1 unless given) of pictures first..last in order (ThumbnailLoader: from memory
// or decoded, in parallel where it can), each as soon as it and those before
// it are ready, and announces each new one (dataChanged, ThumbnailRole). A
// picture shown is a picture looked at: as each is handed over, the store's
// carried progressive flag becomes that picture's (left as it was when its
// header cannot be read) -- the one thing of the store the model changes. A
// picture that cannot be read or decoded (EJpegError, EReadError) is marked
// damaged (dataChanged, DamagedRole, the first time) and handed over in its
// place, with its error, to onDamaged(n, error); the page goes on, so one bad
// picture never stops its package. Any other error (std::bad_alloc) is
// raised, with the pictures before it handed over. markDamaged(n) marks a
// picture that failed elsewhere (the preview). cachedThumbnail(n) and
// preloadAround() never decode on the calling thread.
//
// Not thread-safe: the window's thread uses it. It keeps a reference to the
// store, which must outlive it.
#pragma once

// Qt
#include <QAbstractListModel>
#include <QImage>

// Standard
#include <cstdint>
#include <exception>
#include <functional>
#include <set>

// Local
#include "display/ThumbnailLoader.h"

namespace kadrix {

class PackageDocument;
class PackageStore;

class PackageModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role {
    NameRole = Qt::UserRole + 1,
    KindRole,
    ExtensionRole,
    PictureSizeRole,
    ByteSizeRole,
    ThumbnailRole,
    DamagedRole,
  };

  using PictureStep = std::function<void(int32_t n)>;
  using ThumbnailReady = std::function<void(int32_t n, const CachedThumbnail& thumbnail)>;
  using PictureDamaged = std::function<void(int32_t n, const std::exception_ptr& error)>;

  explicit PackageModel(PackageDocument& document, QObject* parent = nullptr);
  explicit PackageModel(PackageStore& store, QObject* parent = nullptr);
  ~PackageModel() override;

  const PackageStore& store() const { return store_; }

  // --- Qt item model ------------------------------------------------------
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QHash<int, QByteArray> roleNames() const override;

  // The picture number of index (0 for an invalid one) and the index of
  // picture n (invalid when n is not a row).
  static int32_t pictureNumber(const QModelIndex& index);
  QModelIndex rowOf(int32_t n) const;

  // Resets the model when the package changed since the last sync.
  void sync();

  // --- Thumbnails ---------------------------------------------------------
  // See above. first..last must be pictures of the package.
  void loadThumbnails(int32_t first, int32_t last, const PictureStep& starting, const ThumbnailReady& ready,
                      const PictureDamaged& onDamaged, const ThumbnailBox& box = {});
  // Marks picture n damaged while its bytes stay (see above).
  void markDamaged(int32_t n);
  // Whether picture n is damaged (its DamagedRole); false for no picture.
  bool damaged(int32_t n) const;
  // Picture n's thumbnail when it is in memory, else nullptr; valid until
  // the next call of the model.
  const CachedThumbnail* cachedThumbnail(int32_t n, const ThumbnailBox& box = {});
  // Decodes the pages next to first..last in the background.
  void preloadAround(int32_t first, int32_t last, const ThumbnailBox& box = {});
  void cancelPreload();
  // Where the thumbnails come from: its cache, its threads, its decode.
  ThumbnailLoader& thumbnails() { return loader_; }

 private:
  void listen(PackageDocument& document);
  // The store's state as this model has now told it.
  void caughtUp();
  // Drops what was derived from bytes no picture has any more.
  void dropLostPictures();
  // Another package: nothing derived from the last one is kept.
  void forgetPackage();

  PackageStore& store_;
  ThumbnailLoader loader_;
  int32_t rows_ = 0;
  uint64_t generation_ = 0;
  std::set<uint64_t> failed_;  // keys of pictures whose reading or decoding failed
  QImage blankCell_;
};

}  // namespace kadrix
