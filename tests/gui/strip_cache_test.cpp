// SPDX-License-Identifier: GPL-3.0-or-later
// The strip's thumbnail cache through the commands: paging back decodes
// nothing, and after add, insert, delete, paste, new and open the strip
// shows freshly decoded thumbnails, never remembered ones. Browsing: the
// pages next to the one shown are made in the background, and a held key
// decodes only the page it stops on.

// Qt
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTest>

// Local
#include <atomic>
#include <memory>

#include "GuiFixture.h"
#include "app/TFmain.h"
#include "display/ThumbnailResult.h"
#include "display/Thumbnails.h"
#include "display/widgets/SpeedButton.h"
#include "display/widgets/StripView.h"
#include "display/widgets/ThumbnailStrip.h"
#include "platform/JpegImage.h"
#include "store/PackageStore.h"

using namespace kadrix;

namespace {

// Decodes through the strip's loader, counted; safe on the worker threads.
std::shared_ptr<std::atomic<int>> countDecodes(ThumbnailStrip& strip) {
  auto decodes = std::make_shared<std::atomic<int>>(0);
  strip.thumbnails().setDecode([decodes](const JpegImage& jpeg, QImage& thumb, const ThumbnailBox& box) {
    ++*decodes;
    return bandDecode()(jpeg, thumb, box);
  });
  return decodes;
}

void sendKey(QWidget* to, QEvent::Type type, int key, bool autoRepeat) {
  QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
  QApplication::sendEvent(to, &event);
}

// The strip as drawn from a decode of every shown picture, without a cache.
QImage freshStrip(PackageStore& s, int32_t first) {
  const int32_t last = std::min(first + 4, s.count());
  QImage strip(std::max(0, last - first + 1) * CellWidth, CellHeight, QImage::Format_RGB32);
  strip.fill(Qt::white);
  QPainter p(&strip);
  for (int32_t n = first; n <= last; ++n) {
    const QImage source = s.LoadImageBitmap(*s.picture(n)).SourceBitmap;
    QImage thumb;
    const ThumbnailFit fit = FormatujMiniaturki(source, thumb);
    p.drawImage((n - first) * CellWidth, 0, makeBlankCell());
    p.drawImage((n - first) * CellWidth + fit.ThumbOffsetX, fit.ThumbOffsetY, thumb);
  }
  return strip;
}

}  // namespace

class StripCacheTest : public QObject {
  Q_OBJECT

 private slots:
  void pagingBackDecodesNothing();
  void nextPagesArePreloaded();
  void heldKeyDecodesOnlyTheLastPage();
  void commandsShowFreshThumbnails_data();
  void commandsShowFreshThumbnails();
};

void StripCacheTest::pagingBackDecodesNothing() {
  GuiFixture f;
  f.openPackage(12);
  TFmain& fmain = f.fmain();
  // Counting decodes: nothing decoded ahead in the background.
  child<ThumbnailStrip>(fmain, "Panel1")->setPreload(false);
  auto decodes = std::make_shared<std::atomic<int>>(0);
  child<ThumbnailStrip>(fmain, "Panel1")
      ->thumbnails()
      .setDecode([decodes](const JpegImage& jpeg, QImage& thumb, const ThumbnailBox& box) {
        ++*decodes;
        return bandDecode()(jpeg, thumb, box);
      });

  QTest::mouseClick(child<SpeedButton>(fmain, "SBDpage"), Qt::LeftButton);
  QCOMPARE(decodes->exchange(0), 5);
  QTest::mouseClick(child<SpeedButton>(fmain, "SBGpage"), Qt::LeftButton);
  QCOMPARE(decodes->exchange(0), 0);
  QCOMPARE(child<ThumbnailStrip>(fmain, "Panel1")->stripBitmap(), freshStrip(fmain.store(), 1));
  QTest::mouseClick(child<SpeedButton>(fmain, "SBdroite"), Qt::LeftButton);  // 2..6, all seen
  QCOMPARE(decodes->exchange(0), 0);
  QCOMPARE(child<ThumbnailStrip>(fmain, "Panel1")->stripBitmap(), freshStrip(fmain.store(), 2));
  QTest::mouseClick(child<SpeedButton>(fmain, "SBDdeb"), Qt::LeftButton);  // 8..12: 11 and 12 new
  QCOMPARE(decodes->exchange(0), 2);
  QCOMPARE(child<ThumbnailStrip>(fmain, "Panel1")->stripBitmap(), freshStrip(fmain.store(), 8));
}

void StripCacheTest::nextPagesArePreloaded() {
  GuiFixture f;
  f.openPackage(12);
  TFmain& fmain = f.fmain();
  ThumbnailStrip& strip = *child<ThumbnailStrip>(fmain, "Panel1");
  const auto decodes = countDecodes(strip);
  QCoreApplication::processEvents();  // the window is idle: 6..10 start
  strip.thumbnails().finishPreload();
  QCOMPARE(decodes->exchange(0), 5);

  QTest::keyClick(&strip, Qt::Key_PageDown);  // 6..10 from memory
  QCOMPARE(decodes->exchange(0), 0);
  QCOMPARE(strip.stripBitmap(), freshStrip(fmain.store(), 6));
  QCoreApplication::processEvents();  // 11, 12 ahead; 1..5 are in memory
  strip.thumbnails().finishPreload();
  QCOMPARE(decodes->exchange(0), 2);
  QTest::keyClick(&strip, Qt::Key_End);
  QCOMPARE(decodes->exchange(0), 0);
  QCOMPARE(strip.stripBitmap(), freshStrip(fmain.store(), 8));
}

void StripCacheTest::heldKeyDecodesOnlyTheLastPage() {
  GuiFixture f;
  f.openPackage(22);
  TFmain& fmain = f.fmain();
  ThumbnailStrip& strip = *child<ThumbnailStrip>(fmain, "Panel1");
  strip.setPreload(false);
  const auto decodes = countDecodes(strip);

  // PgDn held down: one press, two repeats (with their releases), one release.
  sendKey(&strip, QEvent::KeyPress, Qt::Key_PageDown, false);
  QCOMPARE(decodes->exchange(0), 5);  // 6..10, as a single press
  for (int i = 0; i < 2; ++i) {
    sendKey(&strip, QEvent::KeyRelease, Qt::Key_PageDown, true);
    sendKey(&strip, QEvent::KeyPress, Qt::Key_PageDown, true);
  }
  // 11..15 were passed over; 16..20 show their names and blank cells.
  QCOMPARE(decodes->exchange(0), 0);
  QCOMPARE(strip.firstShown(), 16);
  QVERIFY(strip.pageIncomplete());
  QCOMPARE(strip.Lbnum(0)->text(), QStringLiteral("16"));
  QTest::mouseClick(child<StripView>(fmain, "PBxIma"), Qt::LeftButton, {},
                    QPoint(2 * 160 + 20, 60));  // picture 18

  sendKey(&strip, QEvent::KeyRelease, Qt::Key_PageDown, false);
  QCOMPARE(decodes->exchange(0), 5);
  QVERIFY(!strip.pageIncomplete());
  QCOMPARE(strip.stripBitmap(), freshStrip(fmain.store(), 16));
  QCOMPARE(strip.currentIndex(), 18);  // the selection made meanwhile stays
  QCOMPARE(strip.frameCell(), 2);

  // A repeat not followed by a release (the key went up elsewhere) completes
  // the page after a pause.
  sendKey(&strip, QEvent::KeyPress, Qt::Key_PageUp, true);
  QCOMPARE(strip.firstShown(), 11);
  QVERIFY(strip.pageIncomplete());
  QTRY_VERIFY(!strip.pageIncomplete());
  QCOMPARE(strip.stripBitmap(), freshStrip(fmain.store(), 11));
  QCOMPARE(decodes->exchange(0), 5);
}

void StripCacheTest::commandsShowFreshThumbnails_data() {
  QTest::addColumn<QString>("command");
  QTest::newRow("add") << "add";
  QTest::newRow("insert") << "insert";
  QTest::newRow("delete") << "delete";
  QTest::newRow("paste") << "paste";
  QTest::newRow("new") << "new";
  QTest::newRow("open") << "open";
}

void StripCacheTest::commandsShowFreshThumbnails() {
  QFETCH(QString, command);
  GuiFixture f;
  f.openPackage(7);
  TFmain& fmain = f.fmain();
  PackageStore& s = fmain.store();
  QTest::mouseClick(child<StripView>(fmain, "PBxIma"), Qt::LeftButton, {}, QPoint(20, 60));  // picture 1

  if (command == "add") {
    f.dialogs->openAnswers.enqueue({f.writePicture(20)});
    trigger(f, "mnuDodaj");
  } else if (command == "insert") {
    f.dialogs->openAnswers.enqueue({f.writePicture(20)});
    trigger(f, "mnuWstaw");
  } else if (command == "delete") {
    f.dialogs->confirmAnswers.enqueue(true);
    trigger(f, "mnuUsun");
  } else if (command == "paste") {
    QTest::mouseClick(child<StripView>(fmain, "PBxIma"), Qt::LeftButton, {},
                      QPoint(3 * 160 + 20, 60));  // picture 4
    trigger(f, "mnuKopiuj");
    QTest::mouseClick(child<StripView>(fmain, "PBxIma"), Qt::LeftButton, {}, QPoint(20, 60));
    trigger(f, "mnuWklej");
  } else if (command == "new") {
    // A new package given pictures of the same sizes as before: the same
    // records, other pixels.
    f.dialogs->inputAnswers.enqueue(QStringLiteral("drugi"));
    trigger(f, "mnuNowy");
    QStringList files;
    for (int n = 1; n <= 7; ++n) {
      QImage image(GuiFixture::pictureSize(n), QImage::Format_RGB32);
      image.fill(QColor::fromHsv((n * 91 + 45) % 360, 90, 160));
      const QString path = f.dir.filePath(QStringLiteral("q%1.jpg").arg(n));
      QVERIFY(image.save(path, "jpeg"));
      files << path;
    }
    f.dialogs->openAnswers.enqueue(files);
    trigger(f, "mnuDodaj");
  } else if (command == "open") {
    // Another package, saved and opened over the one shown.
    const QString path = f.dir.filePath(QStringLiteral("inny.pak"));
    s.newPackage(s.packageName());
    for (int n = 7; n >= 1; --n) {
      QVERIFY(s.Ajouter(f.writePicture(n)) > 0);
    }
    f.dialogs->saveAnswers.enqueue(path);
    trigger(f, "mnuZapisJawny");
    f.openPackage(7);  // back to the first package, its thumbnails cached
    f.dialogs->openAnswers.enqueue({path});
    trigger(f, "mnuOpen");
  }
  QVERIFY2(f.dialogs->errors.isEmpty(), qPrintable(f.dialogs->errors.join('\n')));
  QVERIFY2(f.dialogs->messages.isEmpty(), qPrintable(f.dialogs->messages.join('\n')));
  QVERIFY(s.count() > 0);
  QCOMPARE(child<ThumbnailStrip>(fmain, "Panel1")->stripBitmap(), freshStrip(s, fmain.FirstShown()));
  // Paging away and back shows the same, now from the cache.
  QTest::mouseClick(child<SpeedButton>(fmain, "SBDdeb"), Qt::LeftButton);
  QCOMPARE(child<ThumbnailStrip>(fmain, "Panel1")->stripBitmap(), freshStrip(s, fmain.FirstShown()));
  QTest::mouseClick(child<SpeedButton>(fmain, "SBGdeb"), Qt::LeftButton);
  QCOMPARE(child<ThumbnailStrip>(fmain, "Panel1")->stripBitmap(), freshStrip(s, 1));
}

QTEST_MAIN(StripCacheTest)
#include "strip_cache_test.moc"
