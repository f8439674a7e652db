// SPDX-License-Identifier: GPL-3.0-or-later
// The grid beside the strip: Ctrl+G switches, both views share the one
// selection, Enter and Delete act in the grid as on the strip, the
// thumbnail size follows Ctrl+wheel and Ctrl++/Ctrl+- within its bounds and
// is kept with the window's size, and only the pictures in sight decode.
// Pictures dragged within the grid move where they are dropped, one step to
// undo; drops that are not the grid's own go on to the window.

// Qt
#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>

// Standard
#include <atomic>
#include <memory>

// Local
#include "GuiFixture.h"
#include "app/CommandMenus.h"
#include "app/PackageCommands.h"
#include "app/TFmain.h"
#include "app/TForm2.h"
#include "display/PackageModel.h"
#include "display/PictureSelection.h"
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

QRect cellOf(ThumbnailGrid* grid, int n) { return grid->visualRect(grid->model()->index(n - 1, 0)); }

// Clicks picture n in the grid with modifiers.
void clickCell(ThumbnailGrid* grid, int n, Qt::KeyboardModifiers mods = {}) {
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, mods, cellOf(grid, n).center());
}

// Drags data over the grid's viewport to at and drops it there; returns
// whether the drop was taken, and the drop line shown before it.
std::pair<bool, int32_t> dropOnGrid(ThumbnailGrid* grid, const QMimeData& data, QPoint at,
                                    Qt::DropActions actions = Qt::MoveAction) {
  QWidget* viewport = grid->viewport();
  QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &enter);
  QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &move);
  const int32_t line = grid->dropLine();
  QDropEvent dropped(QPointF(at), actions, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &dropped);
  QCoreApplication::processEvents();
  return {dropped.isAccepted(), line};
}

QStringList pictureNames(std::initializer_list<int> numbers) {
  QStringList names;
  for (const int n : numbers) names << pictureName(n);
  return names;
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
  void droppedPicturesMove_data();
  void droppedPicturesMove();
  void dragFromBeforeAChangeIsRefused_data();
  void dragFromBeforeAChangeIsRefused();
  void pressOnSeveralKeepsThemForTheDrag();
  void filesDroppedOnTheGridAreAdded();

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

void GridTest::droppedPicturesMove_data() {
  QTest::addColumn<QList<int>>("chosen");  // clicked, then Ctrl+clicked: the last one current
  QTest::addColumn<QString>("at");         // "N": on picture N's cell; "right", "below": past the end
  QTest::addColumn<QString>("from");       // whose drag: "grid", "window" (another grid), "process"
  QTest::addColumn<QStringList>("names");  // the package's order after the drop
  QTest::addColumn<QList<int>>("selected");
  const QStringList same = pictureNames({1, 2, 3, 4, 5, 6, 7});
  QTest::newRow("several onto an earlier cell")
      << QList<int>{6, 5} << "2"
      << "grid" << pictureNames({1, 5, 6, 2, 3, 4, 7}) << QList<int>{2, 3};
  QTest::newRow("apart, onto a later cell")
      << QList<int>{2, 4} << "6"
      << "grid" << pictureNames({1, 3, 5, 2, 4, 6, 7}) << QList<int>{4, 5};
  QTest::newRow("one onto the first cell") << QList<int>{6} << "1"
                                           << "grid" << pictureNames({6, 1, 2, 3, 4, 5, 7}) << QList<int>{1};
  QTest::newRow("right of the last cell")
      << QList<int>{1, 3} << "right"
      << "grid" << pictureNames({2, 4, 5, 6, 7, 1, 3}) << QList<int>{6, 7};
  QTest::newRow("below the rows") << QList<int>{4} << "below"
                                  << "grid" << pictureNames({1, 2, 3, 5, 6, 7, 4}) << QList<int>{7};
  QTest::newRow("onto themselves") << QList<int>{3, 4} << "4"
                                   << "grid" << same << QList<int>{3, 4};
  QTest::newRow("onto the cell after them") << QList<int>{3, 4} << "5"
                                            << "grid" << same << QList<int>{3, 4};
  QTest::newRow("another window's drag") << QList<int>{6, 5} << "2"
                                         << "window" << same << QList<int>{5, 6};
  QTest::newRow("another process's drag") << QList<int>{6, 5} << "2"
                                          << "process" << same << QList<int>{5, 6};
}

void GridTest::droppedPicturesMove() {
  QFETCH(QList<int>, chosen);
  QFETCH(QString, at);
  QFETCH(QString, from);
  QFETCH(QStringList, names);
  QFETCH(QList<int>, selected);
  const QStringList same = pictureNames({1, 2, 3, 4, 5, 6, 7});
  GuiFixture f;
  TFmain& fmain = f.fmain();
  // Seven pictures leave room after the last cell.
  ThumbnailGrid* grid = openGrid(f, 7);
  QVERIFY(grid != nullptr);
  QAction* undo = fmain.menus->action(QStringLiteral("mnuCofnij"));
  for (qsizetype i = 0; i < chosen.size(); ++i) {
    clickCell(grid, chosen[i], i == 0 ? Qt::NoModifier : Qt::ControlModifier);
  }
  std::vector<int32_t> picked(chosen.begin(), chosen.end());
  std::sort(picked.begin(), picked.end());
  QCOMPARE(fmain.selection().selected(), picked);
  QCOMPARE(fmain.CurrentIndex(), chosen.last());

  std::unique_ptr<QMimeData> data(grid->pictureDragData(picked));
  if (from == QLatin1String("window")) {
    ThumbnailGrid other(grid->packageModel(), fmain.selection(), nullptr);
    data.reset(other.pictureDragData(picked));
  } else if (from == QLatin1String("process")) {
    const QString type = QString::fromLatin1(ThumbnailGrid::kPictureOrderType);
    QByteArray bytes = data->data(type);
    bytes.replace(0, bytes.indexOf(' '), QByteArray::number(QCoreApplication::applicationPid() + 1));
    data->setData(type, bytes);
  }
  const QRect last = cellOf(grid, 7);
  const QPoint point = at == QLatin1String("right")
                           ? QPoint(last.right() + last.width() / 2, last.center().y())
                       : at == QLatin1String("below") ? QPoint(10, last.bottom() + 10)
                                                      : cellOf(grid, at.toInt()).center();
  QVERIFY(grid->viewport()->rect().contains(point));
  QCOMPARE(grid->indexAt(point).isValid(), at.toInt() > 0);
  const auto [taken, line] = dropOnGrid(grid, *data, point);

  const bool own = from == QLatin1String("grid");
  QCOMPARE(taken, own);
  QCOMPARE(line, !own ? 0 : at.toInt() > 0 ? at.toInt() : 8);
  QCOMPARE(grid->dropLine(), 0);
  QCOMPARE(kadrix::names(fmain.store()), names);
  QCOMPARE(fmain.selection().selected(), std::vector<int32_t>(selected.begin(), selected.end()));
  // The picture current before is current where it went.
  QCOMPARE(fmain.CurrentIndex(), int32_t(names.indexOf(pictureName(chosen.last())) + 1));
  QCOMPARE(grid->currentIndex().row(), fmain.CurrentIndex() - 1);
  const bool moved = names != same;
  QCOMPARE(fmain.isWindowModified(), moved);
  QCOMPARE(undo->isEnabled(), moved);
  if (moved) {
    QCOMPARE(undo->text(), QString::fromUtf8(chosen.size() == 1 ? "Cofnij: przeniesienie obrazu"
                                                                : "Cofnij: przeniesienie obrazów"));
    // One Cofnij puts them back, still selected.
    QTest::keyClick(grid, Qt::Key_Backspace, Qt::AltModifier);
    QCOMPARE(kadrix::names(fmain.store()), same);
    QCOMPARE(fmain.selection().selected(), picked);
    QVERIFY(!undo->isEnabled());
    QVERIFY(!fmain.isWindowModified());
  }
  QVERIFY(fmain.gridView());
  QVERIFY(f.dialogs->messages.isEmpty());
  QVERIFY(f.dialogs->errors.isEmpty());
}

void GridTest::dragFromBeforeAChangeIsRefused_data() {
  QTest::addColumn<bool>("movedBack");  // the package's order as it was before the drag
  QTest::newRow("pictures moved") << false;
  QTest::newRow("pictures moved and moved back") << true;
}

void GridTest::dragFromBeforeAChangeIsRefused() {
  QFETCH(bool, movedBack);
  GuiFixture f;
  TFmain& fmain = f.fmain();
  ThumbnailGrid* grid = openGrid(f, 7);
  QVERIFY(grid != nullptr);
  clickCell(grid, 3);
  const std::unique_ptr<QMimeData> stale(grid->pictureDragData({3}));
  // Its numbers named other pictures, or the same ones by chance: refused alike.
  fmain.runCommand([&] { fmain.packageCommands->movePictures({7}, 1); });
  if (movedBack) fmain.runCommand([&] { fmain.packageCommands->movePictures({1}, 8); });
  const QStringList before = kadrix::names(fmain.store());
  QCOMPARE(before == pictureNames({1, 2, 3, 4, 5, 6, 7}), movedBack);

  const auto [taken, line] = dropOnGrid(grid, *stale, cellOf(grid, 6).center());
  QVERIFY(!taken);
  QCOMPARE(line, 0);
  QCOMPARE(kadrix::names(fmain.store()), before);

  // A drag begun now is this grid's own again.
  const std::unique_ptr<QMimeData> fresh(grid->pictureDragData({3}));
  QVERIFY(dropOnGrid(grid, *fresh, cellOf(grid, 6).center()).first);
  QVERIFY(kadrix::names(fmain.store()) != before);
  QVERIFY(f.dialogs->errors.isEmpty());
}

void GridTest::pressOnSeveralKeepsThemForTheDrag() {
  GuiFixture f;
  TFmain& fmain = f.fmain();
  ThumbnailGrid* grid = openGrid(f, 7);
  QVERIFY(grid != nullptr);
  clickCell(grid, 2);
  clickCell(grid, 4, Qt::ShiftModifier);
  QCOMPARE(fmain.selection().selected(), (std::vector<int32_t>{2, 3, 4}));
  // Pressed, the pictures stay selected for a drag, the one pressed current.
  QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, cellOf(grid, 3).center());
  QCOMPARE(fmain.selection().selected(), (std::vector<int32_t>{2, 3, 4}));
  QCOMPARE(fmain.CurrentIndex(), 3);
  // Released without a drag, it is selected alone.
  QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, cellOf(grid, 3).center());
  QCOMPARE(fmain.selection().selected(), std::vector<int32_t>{3});
  QCOMPARE(child<QLineEdit>(fmain, "edNazwa")->text(), pictureName(3));
  // Shift+click from the anchor, Ctrl+click drops one of several.
  clickCell(grid, 5, Qt::ShiftModifier);
  clickCell(grid, 4, Qt::ControlModifier);
  QCOMPARE(fmain.selection().selected(), (std::vector<int32_t>{3, 5}));
}

void GridTest::filesDroppedOnTheGridAreAdded() {
  GuiFixture f;
  TFmain& fmain = f.fmain();
  ThumbnailGrid* grid = openGrid(f, 3);
  QVERIFY(grid != nullptr);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(f.writePicture(9))});
  const auto [taken, line] = dropOnGrid(grid, data, cellOf(grid, 1).center(), Qt::CopyAction);
  QVERIFY(taken);
  QCOMPARE(line, 0);
  QTRY_COMPARE(fmain.store().count(), 4);
  QCOMPARE(grid->model()->rowCount(), 4);
  QCOMPARE(fmain.menus->action(QStringLiteral("mnuCofnij"))->text(),
           QString::fromUtf8("Cofnij: dodanie obrazu"));
  QVERIFY(f.dialogs->errors.isEmpty());
}

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  GridTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "grid_test.moc"
