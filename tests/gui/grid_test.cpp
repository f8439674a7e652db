// SPDX-License-Identifier: GPL-3.0-or-later
// The grid beside the strip: Ctrl+G switches, both views share the one
// selection, Enter and Delete act in the grid as on the strip, the
// thumbnail size follows Ctrl+wheel and Ctrl++/Ctrl+- within its bounds and
// is kept with the window's size, and only the pictures in sight decode.

// Qt
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

// Standard
#include <atomic>
#include <memory>

// Local
#include "GuiFixture.h"
#include "app/TFmain.h"
#include "app/TForm2.h"
#include "display/PackageModel.h"
#include "display/ThumbnailLoader.h"
#include "display/ThumbnailResult.h"
#include "display/widgets/ThumbnailGrid.h"
#include "display/widgets/ThumbnailStrip.h"
#include "platform/JpegImage.h"
#include "store/PackageStore.h"

using namespace kadrix;

namespace {

QString pictureName(int n) { return QStringLiteral("p%1").arg(n, 2, 10, QLatin1Char('0')); }

QSettings settings() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kadrix"),
                   QStringLiteral("Kadrix"));
}

// Opens a package of count pictures and switches to the grid with Ctrl+G.
ThumbnailGrid* openGrid(GuiFixture& f, int count) {
  TFmain& fmain = f.fmain();
  f.openPackage(count);
  fmain.activateWindow();
  if (!QTest::qWaitForWindowActive(&fmain)) return nullptr;
  QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_G, Qt::ControlModifier);
  ThumbnailGrid* grid = fmain.grid();
  return fmain.gridView() && grid->isVisible() && grid->hasFocus() ? grid : nullptr;
}

void ctrlWheel(QWidget* over, int delta) {
  const QPointF at = over->rect().center();
  QWheelEvent event(at, over->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::ControlModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(over, &event);
}

}  // namespace

class GridTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void switchesAndSharesTheSelection();
  void enterPreviewsAndDeleteAsks();
  void thumbnailSize_data();
  void thumbnailSize();
  void decodesOnlyWhatIsInSight();

 private:
  std::unique_ptr<QTemporaryDir> settingsDir_;
};

void GridTest::init() {
  // Each test starts from no settings of its own.
  settingsDir_ = std::make_unique<QTemporaryDir>();
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_->path());
}

void GridTest::switchesAndSharesTheSelection() {
  GuiFixture f;
  TFmain& fmain = f.fmain();
  const QSize stripWindow = fmain.size();
  auto* strip = child<ThumbnailStrip>(fmain, "Panel1");
  auto* name = child<QLineEdit>(fmain, "edNazwa");
  ThumbnailGrid* grid = openGrid(f, 14);
  QVERIFY(grid != nullptr);
  QVERIFY(!strip->isVisible());
  QVERIFY(fmain.menus->action(QStringLiteral("mnuSiatka"))->isChecked());
  // Resizable now, at the default size as far as the screen (800 pixels
  // wide here) and the strip's width allow.
  QVERIFY(fmain.minimumSize() != fmain.maximumSize());
  QCOMPARE(fmain.size().height(), TFmain::kGridDefaultHeight);
  QCOMPARE(fmain.size().width(), TFmain::kClientWidth);
  QCOMPARE(grid->currentIndex().row(), 0);

  // The grid's keys move the one selection, and the details follow.
  QTest::keyClick(grid, Qt::Key_Right);
  QTest::keyClick(grid, Qt::Key_Right);
  QCOMPARE(fmain.CurrentIndex(), 3);
  QCOMPARE(name->text(), pictureName(3));
  QTest::keyClick(grid, Qt::Key_End);
  QCOMPARE(fmain.CurrentIndex(), 14);
  QCOMPARE(name->text(), pictureName(14));
  // A click selects too.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                    grid->visualRect(grid->model()->index(7, 0)).center());
  QCOMPARE(fmain.CurrentIndex(), 8);
  QCOMPARE(name->text(), pictureName(8));

  // Back to the strip: its page shows the selected picture under the frame,
  // in the strip's window.
  QTest::keyClick(grid, Qt::Key_G, Qt::ControlModifier);
  QVERIFY(!fmain.gridView());
  QVERIFY(strip->isVisible());
  QVERIFY(strip->hasFocus());
  QCOMPARE(fmain.size(), stripWindow);
  QCOMPARE(fmain.CurrentIndex(), 8);
  QVERIFY(strip->firstShown() <= 8 && 8 <= strip->firstShown() + 4);
  QCOMPARE(strip->frameCell(), 8 - strip->firstShown());
  QCOMPARE(name->text(), pictureName(8));

  // The strip's selection is the grid's when it comes back.
  QTest::keyClick(strip, Qt::Key_Right);
  QCOMPARE(fmain.CurrentIndex(), 9);
  QTest::keyClick(strip, Qt::Key_G, Qt::ControlModifier);
  QVERIFY(fmain.gridView());
  QCOMPARE(grid->currentIndex().row(), 8);
  QVERIFY(grid->selectionModel()->isRowSelected(8, QModelIndex()));
  QVERIFY(grid->viewport()->rect().intersects(grid->visualRect(grid->currentIndex())));

  // A command's change of the package shows in the grid: the commands set
  // the selection, the grid follows it.
  fmain.setCurrentIndex(2);
  QCOMPARE(grid->currentIndex().row(), 1);
  QVERIFY(f.dialogs->errors.isEmpty());
}

void GridTest::enterPreviewsAndDeleteAsks() {
  GuiFixture f;
  TFmain& fmain = f.fmain();
  ThumbnailGrid* grid = openGrid(f, 8);
  QVERIFY(grid != nullptr);
  QTest::keyClick(grid, Qt::Key_Right);
  QTest::keyClick(grid, Qt::Key_Right);

  QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return);
  QVERIFY(fmain.Form2->isVisible());
  QCOMPARE(fmain.Form2->windowTitle(), pictureName(3));
  fmain.Form2->hide();
  fmain.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&fmain));
  grid->setFocus();

  // Delete asks first; No keeps the picture, Yes deletes it, and the grid
  // has the focus again with the package's new rows.
  f.dialogs->confirmAnswers.enqueue(false);
  QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Delete);
  QCOMPARE(f.dialogs->confirmations.size(), 1);
  QVERIFY2(f.dialogs->confirmations.front().contains(pictureName(3)),
           qPrintable(f.dialogs->confirmations.front()));
  QCOMPARE(fmain.store().count(), 8);
  f.dialogs->confirmAnswers.enqueue(true);
  QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Delete);
  QCOMPARE(fmain.store().count(), 7);
  QCOMPARE(grid->model()->rowCount(), 7);
  QVERIFY(grid->hasFocus());
  QVERIFY(fmain.gridView());
  QVERIFY(f.dialogs->errors.isEmpty());
}

void GridTest::thumbnailSize_data() {
  QTest::addColumn<int>("start");
  QTest::addColumn<int>("wheel");  // Ctrl+wheel, in eighths of a degree
  QTest::addColumn<int>("key");    // then Ctrl with this key, or 0
  QTest::addColumn<int>("expected");

  QTest::newRow("one notch up") << 160 << 120 << 0 << 192;
  QTest::newRow("one notch down") << 160 << -120 << 0 << 128;
  QTest::newRow("half notches add up") << 160 << 60 << 0 << 160;
  QTest::newRow("not past the largest") << 500 << 240 << 0 << 512;
  QTest::newRow("not below the smallest") << 100 << -240 << 0 << 96;
  QTest::newRow("Ctrl++") << 160 << 0 << int(Qt::Key_Plus) << 192;
  QTest::newRow("Ctrl+=") << 160 << 0 << int(Qt::Key_Equal) << 192;
  QTest::newRow("Ctrl+-") << 160 << 0 << int(Qt::Key_Minus) << 128;
}

void GridTest::thumbnailSize() {
  QFETCH(int, start);
  QFETCH(int, wheel);
  QFETCH(int, key);
  QFETCH(int, expected);
  settings().setValue(QString::fromLatin1(TFmain::kGridThumbnailKey), start);
  GuiFixture f;
  TFmain& fmain = f.fmain();
  ThumbnailGrid* grid = openGrid(f, 3);
  QVERIFY(grid != nullptr);
  QCOMPARE(grid->thumbnailSize(), std::clamp(start, 96, 512));
  if (wheel != 0) ctrlWheel(grid->viewport(), wheel);
  if (key != 0) QTest::keyClick(grid, Qt::Key(key), Qt::ControlModifier);
  QCOMPARE(grid->thumbnailSize(), expected);
  QCOMPARE(grid->cellBox().width, expected);
  QCOMPARE(grid->cellBox().height, expected * 3 / 4);

  // The thumbnails in sight are made for the new cell.
  grid->loadInSight();
  const CachedThumbnail* t = fmain.model().cachedThumbnail(1, grid->cellBox());
  QVERIFY(t != nullptr);
  const QSize picture = GuiFixture::pictureSize(1);
  const ThumbnailFit fit = fitInBox(picture.width(), picture.height(), grid->cellBox());
  QCOMPARE(t->ThumbBitmap.size(), QSize(fit.BitmapWidth, fit.BitmapHeight));

  // Kept: the size at once, the window's when the grid is left.
  const QSize window(TFmain::kClientWidth, 700);
  fmain.resize(window);
  QTest::keyClick(grid, Qt::Key_G, Qt::ControlModifier);
  QCOMPARE(settings().value(QString::fromLatin1(TFmain::kGridThumbnailKey)).toInt(), expected);
  QCOMPARE(settings().value(QString::fromLatin1(TFmain::kGridSizeKey)).toSize(), window);
  QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_G, Qt::ControlModifier);
  QCOMPARE(fmain.size(), window);
}

void GridTest::decodesOnlyWhatIsInSight() {
  GuiFixture f;
  TFmain& fmain = f.fmain();
  f.openPackage(60);
  // Only the grid's decodes are counted.
  child<ThumbnailStrip>(fmain, "Panel1")->setPreload(false);
  auto decodes = std::make_shared<std::atomic<int>>(0);
  fmain.model().thumbnails().setDecode(
      [decodes](const JpegImage& jpeg, QImage& thumb, const ThumbnailBox& box) {
        ++*decodes;
        return bandDecode()(jpeg, thumb, box);
      });
  ThumbnailGrid* grid = fmain.grid();
  grid->setPreload(false);
  grid->setThumbnailSize(ThumbnailGrid::kMaxSize);
  fmain.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&fmain));
  QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_G, Qt::ControlModifier);
  QVERIFY(grid->isVisible());

  // Nothing decodes until the view keeps still; then the pictures in sight.
  QCOMPARE(decodes->load(), 0);
  QTRY_VERIFY(!grid->loadPending());
  const auto [first, last] = grid->picturesInSight();
  QCOMPARE(first, 1);
  QVERIFY2(last >= 2 && last < 60, qPrintable(QString::number(last)));
  QCOMPARE(decodes->exchange(0), last);

  // Scrolling through without stopping decodes nothing; where it stops, the
  // pictures in sight.
  QScrollBar* bar = grid->verticalScrollBar();
  for (int v = 0; v <= bar->maximum(); v += bar->singleStep()) bar->setValue(v);
  bar->setValue(bar->maximum());
  QCOMPARE(decodes->load(), 0);
  QTRY_VERIFY(!grid->loadPending());
  const auto [from, to] = grid->picturesInSight();
  QCOMPARE(to, 60);
  QCOMPARE(decodes->exchange(0), to - from + 1);
  // Back at the top: those are in memory already.
  bar->setValue(0);
  QTRY_VERIFY(!grid->loadPending());
  QCOMPARE(decodes->load(), 0);
}

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  GridTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "grid_test.moc"
