// SPDX-License-Identifier: GPL-3.0-or-later
// The package document and the model over it: every edit and its undo and
// redo reach the views as rows inserted, removed, moved or changed, never as
// a reset (a model tester watches every signal); thumbnails and damage marks
// of pictures whose bytes stayed outlive an edit; the document knows when it
// differs from its file; open and save say how they ended.
#include <QAbstractItemModelTester>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Standard
#include <atomic>
#include <functional>

// Local
#include "container/EOperationCancelled.h"
#include "display/PackageModel.h"
#include "display/ThumbnailResult.h"
#include "display/Thumbnails.h"
#include "platform/Exceptions.h"
#include "platform/JpegImage.h"
#include "store/PackageDocument.h"
#include "store/PictureOrder.h"

namespace kadrix {

namespace {

using Protection = PackageDocument::Protection;
using Mode = Protection::Mode;

QStringList names(const PackageStore& s) {
  QStringList result;
  for (int32_t n = 1; n <= s.count(); ++n) result << s.picture(n)->nameText();
  return result;
}

// A document holding pictures named a, b, c, ... as the add command adds
// them, with nothing unsaved and nothing to undo.
struct Package {
  QTemporaryDir dir;
  PackageDocument document;

  explicit Package(int count) {
    document.newPackage(QStringLiteral("test"));
    document.addPictureFiles(
        files(0, count), {}, [](int, int32_t) { return true; }, QStringLiteral("add"));
    // As if just opened: nothing to undo, nothing unsaved.
    document.undoStack().clear();
    document.markSaved(QString());
    document.setSealingCost(SealCost::Lowest());
  }

  // Picture files first .. first + count - 1, each named after its letter
  // (0 is a), of sizes that differ.
  QStringList files(int first, int count) {
    QStringList paths;
    for (int i = first; i < first + count; ++i) {
      QImage image(160 + 8 * i, 100 + 4 * i, QImage::Format_RGB32);
      image.fill(QColor::fromHsv((i * 47) % 360, 200, 220));
      paths << dir.filePath(QString(QChar(char16_t(u'a' + i))) + QStringLiteral(".jpg"));
      if (!QImageWriter(paths.constLast(), "jpeg").write(image)) qFatal("cannot write a test picture");
    }
    return paths;
  }
  PackageStore& store() { return document.store(); }
};

// What a model told its views, counted by kind.
struct Told {
  QSignalSpy resets, inserted, removed, moved, layouts, changed;
  explicit Told(const PackageModel& m)
      : resets(&m, &QAbstractItemModel::modelReset),
        inserted(&m, &QAbstractItemModel::rowsInserted),
        removed(&m, &QAbstractItemModel::rowsRemoved),
        moved(&m, &QAbstractItemModel::rowsMoved),
        layouts(&m, &QAbstractItemModel::layoutChanged),
        changed(&m, &QAbstractItemModel::dataChanged) {}
  QString kinds() const {
    QStringList k;
    if (!resets.isEmpty()) k << QStringLiteral("reset");
    if (!inserted.isEmpty()) k << QStringLiteral("inserted");
    if (!removed.isEmpty()) k << QStringLiteral("removed");
    if (!moved.isEmpty()) k << QStringLiteral("moved");
    if (!layouts.isEmpty()) k << QStringLiteral("layout");
    if (!changed.isEmpty()) k << QStringLiteral("changed");
    return k.join(QLatin1Char(' '));
  }
};

// The names the model shows, row by row.
QStringList shown(const PackageModel& m) {
  QStringList result;
  for (int row = 0; row < m.rowCount(); ++row)
    result << m.data(m.index(row), PackageModel::NameRole).toString();
  return result;
}

}  // namespace

class PackageDocumentTest : public QObject {
  Q_OBJECT

 private slots:
  void editsReachTheViewsAsRows_data();
  void editsReachTheViewsAsRows();
  void thumbnailsAndMarksOutliveAnUnrelatedEdit();
  void aProtectedPackagesThumbnailsAreWipedWhenItCloses();
  void modifiedFollowsEditsUndoAndSave();
  void openAndSaveSayHowTheyEnded();
  void aFailedEditLeavesNothingToUndo();
};

void PackageDocumentTest::editsReachTheViewsAsRows_data() {
  QTest::addColumn<QString>("edit");
  QTest::addColumn<int>("count");
  QTest::addColumn<QStringList>("after");
  QTest::addColumn<QString>("told");      // what the edit told the views
  QTest::addColumn<QString>("toldUndo");  // what its undo told them
  QTest::newRow("add") << "add" << 5 << QStringList{"a", "b", "c", "d", "e", "f"} << "inserted"
                       << "removed";
  QTest::newRow("insert") << "insert" << 5 << QStringList{"a", "f", "b", "c", "d", "e"} << "inserted"
                          << "removed";
  QTest::newRow("paste") << "paste" << 5 << QStringList{"a", "b", "c2", "d2", "c", "d", "e"} << "inserted"
                         << "removed";
  QTest::newRow("delete") << "delete" << 5 << QStringList{"a", "c", "e"} << "removed"
                          << "inserted";
  QTest::newRow("move one place") << "move" << 5 << QStringList{"b", "a", "c", "d", "e"} << "moved"
                                  << "moved";
  QTest::newRow("move apart pictures") << "move apart" << 5 << QStringList{"b", "a", "d", "c", "e"} << "moved"
                                       << "moved";
  QTest::newRow("sort") << "sort" << 5 << QStringList{"a", "b", "c", "d", "e"} << ""
                        << "";
  QTest::newRow("reverse") << "reverse" << 5 << QStringList{"e", "d", "c", "b", "a"} << "moved"
                           << "moved";
  QStringList reversed;
  for (int i = 19; i >= 0; --i) reversed << QString(QChar(char16_t(u'a' + i)));
  // More runs than a few moves tell: one new order.
  QTest::newRow("reverse many") << "reverse" << 20 << reversed << "layout"
                                << "layout";
  QTest::newRow("rename") << "rename" << 5 << QStringList{"a", "b", "nowa", "d", "e"} << "changed"
                          << "changed";
  QTest::newRow("turn") << "turn" << 5 << QStringList{"a", "b", "c", "d", "e"} << "changed"
                        << "changed";
}

void PackageDocumentTest::editsReachTheViewsAsRows() {
  QFETCH(QString, edit);
  QFETCH(int, count);
  QFETCH(QStringList, after);
  QFETCH(QString, told);
  QFETCH(QString, toldUndo);
  Package p(count);
  PackageDocument& d = p.document;
  PackageModel model(d);
  // Fails the test at the first signal that does not match the rows.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
  const QStringList before = names(p.store());
  const QSize turnedBefore = model.data(model.rowOf(3), PackageModel::PictureSizeRole).toSize();

  std::optional<Told> spies(std::in_place, model);
  if (edit == u"add") {
    d.addPictureFiles(
        p.files(count, 1), {}, [](int, int32_t) { return true; }, QStringLiteral("add"));
  } else if (edit == u"insert") {
    QCOMPARE(d.insertPictureFile(2, p.files(count, 1).constFirst(), QStringLiteral("insert")), 2);
  } else if (edit == u"paste") {
    std::vector<std::vector<uint8_t>> bytes;
    std::vector<PackageDocument::NewPicture> copied;
    for (int32_t n : {3, 4}) {
      const auto stored = p.store().pictureBytes(n);
      bytes.emplace_back(stored.data(), stored.data() + stored.size());
    }
    for (int32_t n : {3, 4}) {
      TImageRecord record = *p.store().picture(n);
      record.setNameBytes(record.nameBytes() + '2');
      copied.push_back({record, bytes[size_t(n - 3)]});
    }
    QCOMPARE(d.insertPictures(3, copied, QStringLiteral("paste")), (std::vector<int32_t>{3, 4}));
  } else if (edit == u"delete") {
    d.deletePictures({2, 4}, QStringLiteral("delete"));
  } else if (edit == u"move") {
    d.reorderPictures(orderMovingOnePlace(5, {2}, -1), {2}, QStringLiteral("move"));
  } else if (edit == u"move apart") {
    d.reorderPictures(orderMovingOnePlace(5, {2, 4}, -1), {2, 4}, QStringLiteral("move"));
  } else if (edit == u"sort") {
    d.reorderPictures(orderByName(p.store().records()), {}, QStringLiteral("sort"));
  } else if (edit == u"reverse") {
    std::vector<int32_t> order;
    for (int32_t n = count; n >= 1; --n) order.push_back(n);
    d.reorderPictures(order, {}, QStringLiteral("reverse"));
  } else if (edit == u"rename") {
    d.renamePicture(3, "nowa", QStringLiteral("rename"));
  } else if (edit == u"turn") {
    QVERIFY(d.turnPictures({3}, true, QStringLiteral("turn")).empty());
    // Landscape before, portrait now (an edge that cannot be turned whole is
    // trimmed).
    QVERIFY(turnedBefore.width() > turnedBefore.height());
    const QSize turned = model.data(model.rowOf(3), PackageModel::PictureSizeRole).toSize();
    QVERIFY(turned.width() < turned.height());
  }
  QCOMPARE(spies->kinds(), told);
  QCOMPARE(names(p.store()), after);
  QCOMPARE(shown(model), after);
  // Already in order: nothing changed, nothing to undo.
  if (told.isEmpty()) {
    QVERIFY(!d.undoStack().canUndo());
    QVERIFY(!d.isModified());
    return;
  }
  QVERIFY(d.isModified());

  spies.emplace(model);
  QVERIFY(d.undo().has_value());
  QCOMPARE(spies->kinds(), toldUndo);
  QCOMPARE(names(p.store()), before);
  QCOMPARE(shown(model), before);
  QVERIFY(!d.isModified());

  spies.emplace(model);
  QVERIFY(d.redo().has_value());
  QCOMPARE(spies->kinds(), told);
  QCOMPARE(shown(model), after);
  QVERIFY(d.isModified());
}

void PackageDocumentTest::thumbnailsAndMarksOutliveAnUnrelatedEdit() {
  Package p(6);
  PackageDocument& d = p.document;
  PackageModel model(d);
  std::atomic<int> decoded{0};
  model.thumbnails().setThreads(1);
  model.thumbnails().setDecode(
      [&decoded, plain = bandDecode()](const JpegImage& jpeg, QImage& thumb, const ThumbnailBox& box) {
        ++decoded;
        return plain(jpeg, thumb, box);
      });
  const auto load = [&](int32_t first, int32_t last) {
    model.loadThumbnails(
        first, last, [](int32_t) {}, [](int32_t, const CachedThumbnail&) {},
        [](int32_t, const std::exception_ptr&) {});
  };
  load(1, 6);
  QCOMPARE(decoded.load(), 6);
  model.markDamaged(5);  // as if the preview had failed on it
  const QImage cellOfE = model.data(model.rowOf(5), PackageModel::ThumbnailRole).value<QImage>();
  QVERIFY(!cellOfE.isNull());

  // Moved, renamed, another deleted: the pictures keep what was made of them.
  d.reorderPictures({5, 1, 2, 3, 4, 6}, {}, QStringLiteral("move"));
  d.renamePicture(2, "inna", QStringLiteral("rename"));
  d.deletePictures({3}, QStringLiteral("delete"));
  QCOMPARE(names(p.store()), (QStringList{"e", "inna", "c", "d", "f"}));
  QCOMPARE(model.data(model.rowOf(1), PackageModel::ThumbnailRole).value<QImage>(), cellOfE);
  QVERIFY(model.damaged(1));
  for (int32_t n = 2; n <= 5; ++n) QVERIFY(!model.damaged(n));
  load(1, 5);
  QCOMPARE(decoded.load(), 6);

  // Its bytes replaced, a picture is made again, and loses its mark.
  QVERIFY(d.turnPictures({2}, false, QStringLiteral("turn")).empty());
  QVERIFY(model.data(model.rowOf(2), PackageModel::ThumbnailRole).value<QImage>().isNull());
  d.reorderPictures({2, 1, 3, 4, 5}, {}, QStringLiteral("move"));
  QVERIFY(model.damaged(2));
  load(1, 5);
  QCOMPARE(decoded.load(), 7);

  // Another package: nothing of this one is kept.
  d.newPackage(QStringLiteral("inny"));
  QCOMPARE(model.thumbnails().cache().size(), size_t(0));
}

void PackageDocumentTest::aProtectedPackagesThumbnailsAreWipedWhenItCloses() {
  Package p(3);
  PackageDocument& d = p.document;
  d.setProtection(Protection{Mode::Sealed, SecretBytes(std::string("klucz"))});
  PackageModel model(d);
  model.loadThumbnails(
      1, 3, [](int32_t) {}, [](int32_t, const CachedThumbnail&) {},
      [](int32_t, const std::exception_ptr&) {});
  QCOMPARE(model.thumbnails().cache().size(), size_t(3));
  QVERIFY(model.thumbnails().cache().sensitive());
  // Deleted, its thumbnail goes at once; closed, all of them.
  d.deletePictures({1}, QStringLiteral("delete"));
  QCOMPARE(model.thumbnails().cache().size(), size_t(2));
  QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
  d.close();
  QCOMPARE(resets.size(), 1);
  QCOMPARE(model.rowCount(), 0);
  QCOMPARE(model.thumbnails().cache().size(), size_t(0));
  QVERIFY(!model.thumbnails().cache().sensitive());
  QVERIFY(!d.protection().isProtected());
}

void PackageDocumentTest::modifiedFollowsEditsUndoAndSave() {
  Package p(3);
  PackageDocument& d = p.document;
  QSignalSpy modified(&d, &PackageDocument::modifiedChanged);
  const auto told = [&] {
    QList<bool> values;
    for (const QList<QVariant>& args : modified) values << args.at(0).toBool();
    modified.clear();
    return values;
  };
  QVERIFY(!d.isModified());

  d.renamePicture(1, "x", QStringLiteral("rename"));
  QVERIFY(d.isModified());
  QCOMPARE(told(), QList<bool>{true});
  d.undo();
  QVERIFY(!d.isModified());  // back where it was saved
  QCOMPARE(told(), QList<bool>{false});
  d.redo();
  QVERIFY(d.isModified());

  const QString path = p.dir.filePath(QStringLiteral("album.pak"));
  QSignalSpy saved(&d, &PackageDocument::saved);
  QCOMPARE(d.save(path, Protection{}).kind, PackageDocument::SaveOutcome::Kind::Saved);
  QVERIFY(!d.isModified());
  QCOMPARE(d.filePath(), path);
  QCOMPARE(saved.size(), 1);
  // Undone past the save, it differs from its file again; redone, it does not.
  d.undo();
  QVERIFY(d.isModified());
  d.redo();
  QVERIFY(!d.isModified());
  QCOMPARE(told(), (QList<bool>{true, false, true, false}));

  // A change made past the document empties the undo stack.
  p.store().renamePicture(2, "obok");
  QVERIFY(d.isModified());
  d.forgetUnrecordedChanges();
  QVERIFY(!d.undoStack().canUndo());
  QVERIFY(!d.undo().has_value());
  QVERIFY(d.isModified());

  // An empty package has nothing to save: never modified.
  d.newPackage(QStringLiteral("pusty"));
  QVERIFY(!d.isModified());
  QVERIFY(!d.undoStack().canUndo());
}

void PackageDocumentTest::openAndSaveSayHowTheyEnded() {
  using Open = PackageDocument::OpenOutcome::Kind;
  using Save = PackageDocument::SaveOutcome::Kind;
  Package p(3);
  PackageDocument& d = p.document;
  const QStringList before = names(p.store());
  const QString plain = p.dir.filePath(QStringLiteral("jawny.pak"));
  const QString sealed = p.dir.filePath(QStringLiteral("silny.pak"));
  const auto noKey = [](TQuavStreams::KeyMode) -> SecretBytes {
    QTest::qFail("no key asked for a plain file", __FILE__, __LINE__);
    return {};
  };

  // Saves: refused keys write nothing; a cancel keeps the old file.
  QCOMPARE(d.save(plain, Protection{}).kind, Save::Saved);
  const QByteArray plainBytes = [&] {
    QFile f(plain);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  QCOMPARE(d.save(sealed, Protection{Mode::Sealed, SecretBytes()}).kind, Save::EmptyKey);
  QVERIFY(!QFile::exists(sealed));
  QCOMPARE(d.save(plain, Protection{}, [](int64_t, int64_t) { return false; }).kind, Save::Cancelled);
  QFile check(plain);
  QVERIFY(check.open(QIODevice::ReadOnly));
  QCOMPARE(check.readAll(), plainBytes);
  QCOMPARE(d.save(sealed, Protection{Mode::Sealed, SecretBytes(std::string("sezam"))}).kind, Save::Saved);
  QCOMPARE(d.protection().mode, Mode::Sealed);

  // Opens: each outcome a kind, the package kept when it is not Opened.
  d.newPackage(QStringLiteral("inny"));
  PackageDocument::OpenOutcome outcome = d.open(plain, noKey);
  QCOMPARE(outcome.kind, Open::Opened);
  QCOMPARE(outcome.mode, Mode::Plain);
  QVERIFY(!outcome.keyAsked);
  QCOMPARE(names(p.store()), before);
  QCOMPARE(d.filePath(), plain);

  outcome = d.open(sealed, [](TQuavStreams::KeyMode) -> SecretBytes { throw EOperationCancelled(); });
  QCOMPARE(outcome.kind, Open::Cancelled);
  QCOMPARE(d.filePath(), plain);
  outcome = d.open(sealed, [](TQuavStreams::KeyMode) { return SecretBytes(std::string("zle")); });
  QCOMPARE(outcome.kind, Open::Refused);
  QVERIFY(outcome.keyAsked);
  QVERIFY(!outcome.detail.empty());
  QCOMPARE(d.protection().mode, Mode::Plain);
  outcome = d.open(sealed, [](TQuavStreams::KeyMode mode) {
    if (mode != TQuavStreams::KeyMode::Sealed) QTest::qFail("the sealed mode's key", __FILE__, __LINE__);
    return SecretBytes(std::string("sezam"));
  });
  QCOMPARE(outcome.kind, Open::Opened);
  QCOMPARE(outcome.mode, Mode::Sealed);
  QCOMPARE(d.protection().key.view(), std::string_view("sezam"));
  QVERIFY(d.store().sensitive());

  const QString cut = p.dir.filePath(QStringLiteral("ucięty.pak"));
  QVERIFY(QFile::copy(plain, cut));
  QVERIFY(QFile(cut).resize(plainBytes.size() / 2));
  QCOMPARE(d.open(cut, noKey).kind, Open::CutShort);
  const QString other = p.dir.filePath(QStringLiteral("inny.pak"));
  QFile junk(other);
  QVERIFY(junk.open(QIODevice::WriteOnly));
  junk.write(QByteArray(64, 'x'));
  junk.close();
  outcome = d.open(other, noKey);
  QCOMPARE(outcome.kind, Open::Refused);
  QVERIFY(!outcome.keyAsked);
  // None of them touched the package opened last.
  QCOMPARE(d.filePath(), sealed);
  QCOMPARE(names(p.store()), before);
  QCOMPARE(d.protection().mode, Mode::Sealed);
}

void PackageDocumentTest::aFailedEditLeavesNothingToUndo() {
  Package p(2);
  PackageDocument& d = p.document;
  PackageModel model(d);
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
  // A file that cannot be read: nothing added, nothing recorded, the error
  // raised; the files before it stay, as one step.
  QStringList files = p.files(2, 1);
  files << p.dir.filePath(QStringLiteral("brak.jpg")) << p.files(3, 1);
  int told = 0;
  QVERIFY_THROWS_EXCEPTION(EStreamError, d.addPictureFiles(
                                             files, {},
                                             [&](int, int32_t) {
                                               ++told;
                                               return true;
                                             },
                                             QStringLiteral("add")));
  QCOMPARE(told, 1);
  QCOMPARE(names(p.store()), (QStringList{"a", "b", "c"}));
  QCOMPARE(d.undoStack().count(), 1);
  d.undo();
  QCOMPARE(names(p.store()), (QStringList{"a", "b"}));
  QCOMPARE(model.rowCount(), 2);
  // Every file refused by its name: nothing to undo, and what was undone
  // can still be redone.
  d.undoStack().clear();
  d.renamePicture(1, "x", QStringLiteral("rename"));
  d.undo();
  d.addPictureFiles(
      {p.dir.filePath(QStringLiteral("obraz.png"))}, {}, [](int, int32_t n) { return n < 0; },
      QStringLiteral("add"));
  QVERIFY(d.undoStack().canRedo());
  QCOMPARE(d.insertPictureFile(1, p.dir.filePath(QStringLiteral("obraz.gif")), QStringLiteral("insert")), -1);
  QVERIFY(d.undoStack().canRedo());
  QCOMPARE(d.undoStack().count(), 1);
}

}  // namespace kadrix

QTEST_MAIN(kadrix::PackageDocumentTest)
#include "package_document_test.moc"
