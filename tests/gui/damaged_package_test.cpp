// SPDX-License-Identifier: GPL-3.0-or-later
// Damage in the window: a package with a picture that cannot be decoded
// opens whole, and a package file that will not open offers to recover the
// pictures that survive.

// Qt
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTest>

// Local
#include <algorithm>

#include "GuiFixture.h"
#include "app/KadrixWindows.h"
#include "app/PackageCommands.h"
#include "app/TFHaslo.h"
#include "app/TFmain.h"
#include "app/TForm2.h"
#include "container/SealedStream.h"
#include "display/PackageModel.h"
#include "display/Thumbnails.h"
#include "display/widgets/AccessibleWidgets.h"
#include "display/widgets/ThumbnailStrip.h"
#include "platform/Messages.h"
#include "store/PackageDocument.h"
#include "store/PackageStore.h"
#include "support/TestBytes.h"

using namespace kadrix;

namespace {

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

void openFile(GuiFixture& f, const QString& path) {
  f.dialogs->openAnswers.enqueue({path});
  trigger(f, "mnuOpen");
}

// Destroys picture n's header, as damage on an old disk would.
void damagePicture(PackageStore& s, int32_t n) {
  std::vector<uint8_t> bytes = test::toVector(s.pictureBytes(n));
  std::fill(bytes.begin(), bytes.begin() + 16, uint8_t{0x5A});
  s.replacePicture(n, *s.picture(n), bytes);
}

QByteArray bytesOf(PackageStore& s, int32_t n) {
  const StoredBytes b = s.pictureBytes(n);
  return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

// How many messages contain part.
qsizetype told(const GuiFixture& f, const QString& part) {
  return std::count_if(f.dialogs->messages.cbegin(), f.dialogs->messages.cend(),
                       [&](const QString& m) { return m.contains(part); });
}

QImage cellOf(ThumbnailStrip* strip, int cell) {
  return strip->stripBitmap()
      .copy(cell * CellWidth, 0, CellWidth, CellHeight)
      .convertToFormat(QImage::Format_RGB32);
}

void key(TFmain& w, Qt::Key k) { QTest::keyClick(child<ThumbnailStrip>(w, "Panel1"), k); }

// A package of count pictures of noise, 320 x 240, which neither the
// compression nor one sealed chunk can hold whole: shown from picture 1,
// with nothing unsaved.
void openNoisyPackage(GuiFixture& f, int count) {
  PackageStore& s = f.fmain().store();
  s.newPackage(QStringLiteral("test"));
  QRandomGenerator random(19);
  for (int n = 1; n <= count; ++n) {
    QImage noise(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y) {
      auto* line = reinterpret_cast<quint32*>(noise.scanLine(y));
      for (int x = 0; x < noise.width(); ++x) line[x] = random.generate() | 0xFF000000u;
    }
    const QString file = f.dir.filePath(QStringLiteral("szum%1.jpg").arg(n));
    QVERIFY(noise.save(file, "JPEG", 90));
    QCOMPARE(s.Ajouter(file), n);
  }
  f.fmain().packageCommands->file().markSaved(QString());
  f.fmain().showOpenedPackage();
}

struct Fixture : GuiFixture {
  Fixture() { fmain().document().setSealingCost(SealCost::Lowest()); }
  PackageDocument& document() { return fmain().document(); }
};

}  // namespace

class DamagedPackageTest : public QObject {
  Q_OBJECT

 private slots:
  void damagedPictureNeverBlocksItsPackage();
  void damagedPictureIsNeitherShownNorExported();
  void damagedFileOffersRecovery_data();
  void damagedFileOffersRecovery();
  void fileChangedUnderThePackageIsToldOnce();
};

void DamagedPackageTest::damagedPictureNeverBlocksItsPackage() {
  Fixture f;
  TFmain& w = f.fmain();
  f.openPackage(12);
  damagePicture(w.store(), 8);
  const QString path = f.dir.filePath(QStringLiteral("stary.pak"));
  saveAs(f, "mnuZapisJawny", path);
  f.openPackage(3);  // another package on screen before
  f.dialogs->messages.clear();

  openFile(f, path);
  // The package opens whole: caption, count, details and strip agree.
  QCOMPARE(caption(w), path);
  QCOMPARE(child<QLineEdit>(w, "edIlosc")->text(), QStringLiteral("12"));
  QCOMPARE(child<QLineEdit>(w, "edNazwa")->text(), QStringLiteral("p01"));
  QCOMPARE(cellNumbers(w), expectedNumbers(1, 12));
  QVERIFY(f.dialogs->errors.isEmpty());
  QVERIFY(f.dialogs->messages.isEmpty());  // picture 8 is not on the first page

  // Every key reaches every picture; picture 8's sentence comes once.
  const QString sentence = text(Messages::kPictureUnreadable).arg("8", "p08", "JPEG error #");
  const QString named = sentence.left(sentence.indexOf(QStringLiteral("JPEG")));
  ThumbnailStrip* strip = child<ThumbnailStrip>(w, "Panel1");
  const struct {
    Qt::Key key;
    int current;
    int first;
  } steps[] = {{Qt::Key_End, 12, 8},       {Qt::Key_Home, 1, 1},   {Qt::Key_PageDown, 6, 6},
               {Qt::Key_PageDown, 11, 11}, {Qt::Key_PageUp, 6, 6}, {Qt::Key_PageUp, 1, 1},
               {Qt::Key_End, 12, 8}};
  for (const auto& step : steps) {
    key(w, step.key);
    QCOMPARE(w.CurrentIndex(), step.current);
    QCOMPARE(w.FirstShown(), step.first);
  }
  key(w, Qt::Key_Home);
  for (int n = 2; n <= 12; ++n) {
    key(w, Qt::Key_Right);
    QCOMPARE(w.CurrentIndex(), n);
  }
  for (int n = 11; n >= 1; --n) {
    key(w, Qt::Key_Left);
    QCOMPARE(w.CurrentIndex(), n);
  }
  QCOMPARE(told(f, named), 1);
  QCOMPARE(f.dialogs->messages.size(), 1);
  QVERIFY2(f.dialogs->messages.front().startsWith(named + QStringLiteral("JPEG error #")),
           qPrintable(f.dialogs->messages.front()));
  QVERIFY(f.dialogs->messages.front().endsWith(QLatin1Char('.')));
  QVERIFY(f.dialogs->errors.isEmpty());

  // Its cell is marked, under its own number and name; its details say so.
  key(w, Qt::Key_End);
  QCOMPARE(cellNumbers(w), expectedNumbers(8, 12));
  QCOMPARE(cellOf(strip, 0), makeDamagedCell().convertToFormat(QImage::Format_RGB32));
  QVERIFY(cellOf(strip, 1) != makeDamagedCell().convertToFormat(QImage::Format_RGB32));
  QCOMPARE(w.Pnom(0)->caption(), QStringLiteral("p08"));
  const StripAnnouncer* spoken = child<StripAnnouncer>(*strip, "stripAnnouncer");
  QVERIFY(spoken->cell(0).damaged && !spoken->cell(1).damaged);
  QVERIFY(
      StripAnnouncer::itemDescription(spoken->cell(0)).startsWith(QStringLiteral("uszkodzony, typ .jpg")));
  QVERIFY(w.model().damaged(8));
  QVERIFY(!w.model().damaged(7) && !w.model().damaged(9));
  QVERIFY(w.model().data(w.model().rowOf(8), PackageModel::DamagedRole).toBool());
  strip->selectPicture(8);
  QCOMPARE(child<QLineEdit>(w, "edNazwa")->text(), QStringLiteral("p08"));
  QCOMPARE(child<QLineEdit>(w, "edRozmiar")->text(), text(Messages::kDamagedDetails));
  strip->selectPicture(9);
  QVERIFY(child<QLineEdit>(w, "edRozmiar")->text().startsWith(QStringLiteral("Szer/Wys: ")));

  // Opened again, it is another opened package: told once more.
  openFile(f, path);
  key(w, Qt::Key_End);
  QCOMPARE(told(f, named), 2);
}

void DamagedPackageTest::damagedPictureIsNeitherShownNorExported() {
  Fixture f;
  TFmain& w = f.fmain();
  f.openPackage(4);
  damagePicture(w.store(), 2);
  w.runCommand([&] { w.showOpenedPackage(); });
  ThumbnailStrip* strip = child<ThumbnailStrip>(w, "Panel1");
  strip->selectPicture(2);
  const qsizetype dialogsBefore = f.dialogs->fileDialogs.size();
  f.dialogs->messages.clear();

  QTest::keyClick(strip, Qt::Key_Return);  // "Pokaż"
  trigger(f, "mnuZapisz");                 // "Zapisz obraz"
  QCOMPARE(f.dialogs->messages, (QStringList{text(Messages::kDamagedNoPreview).arg("2", "p02"),
                                             text(Messages::kDamagedNoExport).arg("2", "p02")}));
  QVERIFY(!f.windows().Form2->isVisible());
  QCOMPARE(f.dialogs->fileDialogs.size(), dialogsBefore);  // no save dialog
  QVERIFY(f.dialogs->errors.isEmpty());

  // A whole picture still shows.
  strip->selectPicture(3);
  QTest::keyClick(strip, Qt::Key_Return);
  QVERIFY(f.windows().Form2->isVisible());
  QCOMPARE(f.dialogs->messages.size(), 2);

  // Damaged after the strip last drew it: the preview finds it out, marks it
  // and says so in its details.
  damagePicture(w.store(), 3);
  QTest::keyClick(strip, Qt::Key_Return);
  QCOMPARE(f.dialogs->messages.size(), 3);
  QCOMPARE(f.dialogs->messages.last(), text(Messages::kDamagedNoPreview).arg("3", "p03"));
  QVERIFY(w.model().damaged(3));
  QCOMPARE(child<QLineEdit>(w, "edRozmiar")->text(), text(Messages::kDamagedDetails));
  QVERIFY(f.dialogs->errors.isEmpty());
}

void DamagedPackageTest::damagedFileOffersRecovery_data() {
  QTest::addColumn<QString>("mode");       // how the package is saved
  QTest::addColumn<QString>("damage");     // "cut": 60 % of the file; "record": picture 3's size
  QTest::addColumn<QString>("typed");      // the password typed when opening
  QTest::addColumn<bool>("offered");       // "Odzyskaj" offered
  QTest::addColumn<bool>("recover");       // the answer
  QTest::addColumn<bool>("allRecovered");  // every picture comes back

  QTest::newRow("plain, record damaged") << "plain"
                                         << "record"
                                         << "" << true << true << true;
  QTest::newRow("plain, cut") << "plain"
                              << "cut"
                              << "" << true << true << false;
  QTest::newRow("plain, cut, Anuluj") << "plain"
                                      << "cut"
                                      << "" << true << false << false;
  QTest::newRow("compressed, cut") << "compressed"
                                   << "cut"
                                   << "" << true << true << false;
  QTest::newRow("compatible, cut") << "compatible"
                                   << "cut"
                                   << "tajne" << true << true << false;
  QTest::newRow("compatible, cut, wrong password") << "compatible"
                                                   << "cut"
                                                   << "inne" << false << false << false;
  QTest::newRow("sealed, cut") << "sealed"
                               << "cut"
                               << "tajne" << true << true << false;
  QTest::newRow("sealed, cut, wrong password") << "sealed"
                                               << "cut"
                                               << "inne" << false << false << false;
}

void DamagedPackageTest::damagedFileOffersRecovery() {
  QFETCH(QString, mode);
  QFETCH(QString, damage);
  QFETCH(QString, typed);
  QFETCH(bool, offered);
  QFETCH(bool, recover);
  QFETCH(bool, allRecovered);

  Fixture f;
  TFmain& w = f.fmain();
  PackageStore& s = w.store();
  openNoisyPackage(f, 8);
  QList<QByteArray> sources;
  for (int32_t n = 1; n <= 8; ++n) sources << bytesOf(s, n);

  const QString path = f.dir.filePath(QStringLiteral("stary.pak"));
  scriptPasswords(f, {QStringLiteral("tajne"), QStringLiteral("tajne")});
  if (mode == QLatin1String("compressed")) f.document().setCompressed(true);
  const char* item = mode == QLatin1String("compatible") ? "mnuZapisTajny"
                     : mode == QLatin1String("sealed")   ? "mnuZapisSilny"
                                                         : "mnuZapisJawny";
  saveAs(f, item, path);
  QVERIFY(QFileInfo::exists(path));
  QFile file(path);
  if (damage == QLatin1String("cut")) {
    QVERIFY(file.resize(file.size() * 6 / 10));
  } else {
    // Picture 3's Size, behind the 2-byte header, the entries block's 12
    // bytes, the entry's 13 and the count.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(2 + 12 + 13 + 4 + 2 * 32 + 4));
    QCOMPARE(file.write(QByteArray("\xF0\xFF\xFF\x7F", 4)), 4);
    file.close();
  }
  const QByteArray damaged = readAll(path);

  f.openPackage(3);  // the package on screen before
  f.document().setCompressed(false);
  f.dialogs->messages.clear();
  scriptPasswords(f, {typed});
  f.dialogs->recoveryAnswers.enqueue(recover);
  openFile(f, path);
  QVERIFY(f.dialogs->errors.isEmpty());

  QCOMPARE(f.dialogs->recoveryOffers.size(), offered ? 1 : 0);
  if (offered) {
    const QString offer = f.dialogs->recoveryOffers.front();
    QVERIFY2(offer.startsWith(text(Messages::kOpenFailed).arg(path, QString())), qPrintable(offer));
    QVERIFY(offer.endsWith(text(Messages::kOfferRecovery).arg(QString())));
  }
  if (!offered || !recover) {
    // Nothing changed: the package before stays, as the caption says.
    QCOMPARE(s.packageName(), QStringLiteral("test"));
    QCOMPARE(s.count(), 3);
    QCOMPARE(child<QLineEdit>(w, "edIlosc")->text(), QStringLiteral("3"));
    QCOMPARE(f.dialogs->messages.size(), offered ? 0 : 1);  // the reason, when nothing was offered
    QCOMPARE(readAll(path), damaged);
    return;
  }

  // A new, unsaved package named after the file, of intact pictures only.
  const int32_t recovered = s.count();
  QVERIFY(recovered > 0);
  QCOMPARE(recovered == 8, allRecovered);
  QCOMPARE(s.packageName(), QStringLiteral("stary"));
  QCOMPARE(f.dialogs->messages, (QStringList{text(Messages::kRecoveredOf).arg(recovered).arg(8)}));
  for (int32_t n = 1; n <= recovered; ++n)
    QVERIFY2(sources.contains(bytesOf(s, n)), qPrintable(QString::number(n)));
  QCOMPARE(child<QLineEdit>(w, "edIlosc")->text(), QString::number(recovered));
  QCOMPARE(cellNumbers(w), expectedNumbers(1, recovered));
  QVERIFY(w.document().isModified());
  using Mode = PackageDocument::Protection::Mode;
  const Mode kept = mode == QLatin1String("sealed")       ? Mode::Sealed
                    : mode == QLatin1String("compatible") ? Mode::Compatible
                                                          : Mode::Plain;
  QCOMPARE(w.document().protection().mode, kept);
  // The caption names the package, and its protection.
  const QString words = kept == Mode::Sealed       ? text(Messages::kModeSealed)
                        : kept == Mode::Compatible ? text(Messages::kModeCompatible)
                                                   : QString();
  QCOMPARE(caption(w), words.isEmpty() ? QStringLiteral("stary") : QStringLiteral("stary — ") + words);

  // The first save asks for a file, never offering the damaged one.
  trigger(f, "mnuZapisJawny");  // the save dialog cancelled
  QVERIFY(!f.dialogs->fileDialogs.isEmpty());
  const QString offeredFile = f.dialogs->fileDialogs.last().fileName;
  QVERIFY2(offeredFile.isEmpty() || QFileInfo(offeredFile) != QFileInfo(path), qPrintable(offeredFile));
  QCOMPARE(readAll(path), damaged);
}

QTEST_MAIN(DamagedPackageTest)
// A plain package's pictures are read from its file: another program
// changing that file in place spoils every picture not yet in memory. The
// window says so once, naming the file, whatever number of pictures meet
// it, and keeps what it holds in memory.
void DamagedPackageTest::fileChangedUnderThePackageIsToldOnce() {
  Fixture f;
  TFmain& w = f.fmain();
  f.openPackage(12);
  const QString path = f.dir.filePath(QStringLiteral("album.pak"));
  saveAs(f, "mnuZapisJawny", path);
  openFile(f, path);
  QCOMPARE(w.store().count(), 12);
  QVERIFY(w.store().heldFile() != nullptr);
  f.dialogs->messages.clear();

  {
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    QVERIFY(file.write("x", 1) == 1);  // another size: noticed whatever the clock
  }
  const QString changed = text("został zmieniony przez inny program");
  // Every page after the first holds pictures not read yet.
  for (int page = 0; page < 3; ++page) key(w, Qt::Key_PageDown);
  key(w, Qt::Key_End);
  QTRY_COMPARE(told(f, changed), qsizetype{1});
  key(w, Qt::Key_Home);
  key(w, Qt::Key_End);
  QTest::qWait(200);
  QCOMPARE(told(f, changed), qsizetype{1});
  QVERIFY(f.dialogs->messages.constLast().contains(path));
  QCOMPARE(w.store().count(), 12);  // nothing of the package is lost
}

#include "damaged_package_test.moc"
