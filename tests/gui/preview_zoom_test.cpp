// SPDX-License-Identifier: GPL-3.0-or-later
// The preview beyond its first sight: zoom steps, real size, fitting, the
// wheel and dragging; the next and previous picture with the strip's
// selection following; full screen; the slideshow.

// Qt
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

// Local
#include <cmath>

#include "GuiFixture.h"
#include "app/TFmain.h"
#include "app/TForm2.h"
#include "display/widgets/PictureView.h"
#include "display/widgets/StripView.h"
#include "display/widgets/ThumbnailStrip.h"

using namespace kadrix;

namespace {

// Previews picture `cell` of the first page and waits for the window.
TForm2* preview(GuiFixture& f, int cell) {
  // The strip's cells are 160 pixels wide, so the click lands in the middle of cell `cell`, at x =
  // cell * 160 + 80 (cell 1 gives x = 240, y = 60). The first page starts at picture 1, so cell 3
  // selects picture 4, and mnuPokazClick previews that selection.
  QTest::mouseClick(child<QWidget>(f.fmain(), "PBxIma"), Qt::LeftButton, {}, QPoint(cell * 160 + 80, 60));
  f.fmain().mnuPokazClick();
  TForm2* form2 = f.windows().Form2;
  form2->activateWindow();
  // This only warns and does not fail, because QVERIFY returns from the function and can only be
  // used in functions that return void, not in a helper that returns the window.
  if (!QTest::qWaitForWindowActive(form2)) qWarning("preview not active");
  return form2;
}

// The picture point (in picture pixels) shown at viewport point at.
QPointF pictureAt(const PictureView& view, QPointF at) {
  // The viewport point is turned into picture pixels by taking off the rectangle's origin and
  // scaling by pixels over drawn size. For example, a rectangle with its left edge at 40 and a
  // width of 440, showing a picture 220 pixels wide, maps x = 150 to (150 - 40) * 220 / 440 = 55.
  const QRectF r = view.pictureRect();
  const QSize size = view.pixels().size();
  return QPointF((at.x() - r.left()) * size.width() / r.width(),
                 (at.y() - r.top()) * size.height() / r.height());
}

void sendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  // The event's own button is always the left one. `buttons` is the held state, so a move sent
  // with Qt::NoButton counts as a move with nothing pressed. The global position comes from
  // mapToGlobal, so the event is consistent wherever the window sits.
  QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), Qt::LeftButton, buttons, {});
  QApplication::sendEvent(target, &event);
}

ThumbnailStrip& strip(GuiFixture& f) { return *child<ThumbnailStrip>(f.fmain(), "Panel1"); }

// Sets the slideshow's interval in settings kept in dir.
void useSlideshowInterval(const QTemporaryDir& dir, int ms) {
  // This points user-scope native settings at the temporary directory, so the value written here
  // and everything the program reads stay inside `dir`. Callers do this before building the
  // GuiFixture.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
  QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kadrix"),
                     QStringLiteral("Kadrix"));
  settings.setValue(QString::fromLatin1(TForm2::kSlideshowKey), ms);
}

}  // namespace

// Each slot builds its own GuiFixture, so no package, window or selection carries over from one
// test to the next. zoomSteps_data supplies the rows that zoomSteps runs once each.
class PreviewZoomTest : public QObject {
  Q_OBJECT

 private slots:
  void zoomSteps_data();
  void zoomSteps();
  void fitAndRealSize();
  void wheelZoomsAboutThePointer();
  void draggingPans();
  void nextAndPreviousFollowTheStrip();
  void arrowsScrollOrBrowse();
  void fullScreen();
  void slideshowAdvancesAndStops();
  void slideshowInterval();
};

// The four columns are parallel lists: the i-th key with the i-th modifier must give the i-th zoom
// and label. The expected labels use a decimal comma and show one decimal place below 10%.
void PreviewZoomTest::zoomSteps_data() {
  // Keys pressed one after another from real size, and the zoom after each.
  QTest::addColumn<QList<int>>("keys");
  QTest::addColumn<QList<int>>("modifiers");
  QTest::addColumn<QList<double>>("zooms");
  QTest::addColumn<QStringList>("labels");
  // The modifiers are kept as plain ints because the column is QList<int>; zoomSteps casts them
  // back to Qt::KeyboardModifiers.
  const int ctrl = Qt::ControlModifier;
  const int shift = Qt::ShiftModifier;
  QTest::newRow("Ctrl+- and Ctrl++") << QList<int>{Qt::Key_Minus, Qt::Key_Minus, Qt::Key_Plus, Qt::Key_Plus,
                                                   Qt::Key_Plus}
                                     << QList<int>{ctrl, ctrl, ctrl, ctrl, ctrl}
                                     << QList<double>{2.0 / 3, 0.5, 2.0 / 3, 1, 1.5}
                                     << QStringList{"67%", "50%", "67%", "100%", "150%"};
  // This row checks that zoom steps need no Ctrl: a plain minus, Shift+Plus and a plain plus all
  // step, and Ctrl+= steps up like Ctrl++.
  QTest::newRow("- and + alone, Shift+= and Ctrl+=")
      << QList<int>{Qt::Key_Minus, Qt::Key_Plus, Qt::Key_Plus, Qt::Key_Equal} << QList<int>{0, shift, 0, ctrl}
      << QList<double>{2.0 / 3, 1, 1.5, 2} << QStringList{"67%", "100%", "150%", "200%"};
  // After Ctrl+0 the zoom returns to 1, but the mode is still Zoom, not Opened, because zoomSteps
  // checks Mode::Zoom after every key.
  QTest::newRow("Ctrl+0 back to real size")
      << QList<int>{Qt::Key_Plus, Qt::Key_Plus, Qt::Key_0} << QList<int>{ctrl, ctrl, ctrl}
      << QList<double>{1.5, 2, 1} << QStringList{"150%", "200%", "100%"};
  // Twelve Ctrl+- presses walk the whole ladder down. The eleventh reaches 0.02 and the twelfth
  // stays there, so the smallest step is a floor.
  QTest::newRow("down to the smallest step")
      << QList<int>(12, Qt::Key_Minus) << QList<int>(12, ctrl)
      << QList<double>{2.0 / 3, 0.5, 1.0 / 3, 0.25, 0.2, 0.15, 0.1, 0.07, 0.05, 0.03, 0.02, 0.02}
      << QStringList{"67%", "50%", "33%", "25%", "20%", "15%", "10%", "7,0%", "5,0%", "3,0%", "2,0%", "2,0%"};
}

void PreviewZoomTest::zoomSteps() {
  QFETCH(QList<int>, keys);
  QFETCH(QList<int>, modifiers);
  QFETCH(QList<double>, zooms);
  QFETCH(QStringList, labels);
  GuiFixture f;
  f.openPackage(2);
  TForm2* form2 = preview(f, 1);
  PictureView* view = form2->Image21;
  // A fresh preview starts in Opened mode at zoom 1 with the zoom label hidden. Only the first
  // zoom key shows the label.
  QCOMPARE(view->mode(), PictureView::Mode::Opened);
  QCOMPARE(view->zoom(), 1.0);
  QLabel* label = child<QLabel>(*view, "lblZoom");
  QVERIFY(!label->isVisible());  // the first sight is as it always was

  const QSize picture = GuiFixture::pictureSize(2);
  // After each key the drawn rectangle must be exactly the picture size times the zoom. The window
  // title must keep the picture's name, "p02", because zooming never changes which picture is
  // shown.
  for (int i = 0; i < keys.size(); ++i) {
    QTest::keyClick(view, Qt::Key(keys[i]), Qt::KeyboardModifiers(modifiers[i]));
    // A tolerance is used because 2/3 cannot be represented exactly. QVERIFY2 prints the actual
    // zoom when this fails.
    QVERIFY2(std::abs(view->zoom() - zooms[i]) < 1e-9, qPrintable(QString::number(view->zoom())));
    QCOMPARE(view->mode(), PictureView::Mode::Zoom);
    QVERIFY(std::abs(view->pictureRect().width() - picture.width() * zooms[i]) < 1e-6);
    QVERIFY(std::abs(view->pictureRect().height() - picture.height() * zooms[i]) < 1e-6);
    QVERIFY(label->isVisible());
    QCOMPARE(label->text(), labels[i]);
    QCOMPARE(form2->windowTitle(), QStringLiteral("p02"));
  }
}

void PreviewZoomTest::fitAndRealSize() {
  GuiFixture f;
  f.openPackage(1);
  TForm2* form2 = preview(f, 0);
  PictureView* view = form2->Image21;
  const QSize picture = GuiFixture::pictureSize(1);  // 220 x 130
  // A freshly previewed window is sized exactly to its picture.
  QCOMPARE(form2->size(), picture);

  // Fit: the whole picture, proportions kept, centred, following the window.
  form2->resize(500, 200);
  QTest::keyClick(view, Qt::Key_F);
  QCOMPARE(view->mode(), PictureView::Mode::Fit);
  QVERIFY(view->wholePictureVisible());
  // In a 500 x 200 window, height limits the fit: 200 / 130 ≈ 1.538, which makes the width 220 *
  // 1.538 ≈ 338, less than 500. The picture therefore touches the top, and its centre sits at x =
  // 250.
  const double fit = 200.0 / picture.height();
  QVERIFY(std::abs(view->zoom() - fit) < 1e-9);
  QCOMPARE(view->pictureRect().top(), 0.0);
  QVERIFY(std::abs(view->pictureRect().center().x() - 250) <= 0.5);
  // Fit mode follows a resize without any key. At 300 x 400, width limits instead: 300 / 220 ≈
  // 1.364, shown as 136%.
  form2->resize(300, 400);
  QVERIFY(std::abs(view->zoom() - 300.0 / picture.width()) < 1e-9);
  QCOMPARE(child<QLabel>(*view, "lblZoom")->text(), QStringLiteral("136%"));

  // Ctrl+0: one picture pixel per pixel again, centred in the larger window.
  QTest::keyClick(view, Qt::Key_0, Qt::ControlModifier);
  QCOMPARE(view->zoom(), 1.0);
  // At real size in a 300 x 400 window, the 220 x 130 picture is centred at ((300 - 220) / 2, (400
  // - 130) / 2) = (40, 135).
  QCOMPARE(view->pictureRect(), QRectF(QPointF(40, 135), QSizeF(picture)));
  // A window no longer as opened keeps its size when activated again.
  f.fmain().activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&f.fmain()));
  form2->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(form2));
  QCOMPARE(form2->size(), QSize(300, 400));

  // Zooming out of a fitted picture steps from the fitted zoom.
  QTest::keyClick(view, Qt::Key_F);
  QTest::keyClick(view, Qt::Key_Minus);
  QCOMPARE(view->zoom(), 1.0);
}

void PreviewZoomTest::wheelZoomsAboutThePointer() {
  GuiFixture f;
  f.openPackage(1);
  TForm2* form2 = preview(f, 0);
  PictureView* view = form2->Image21;
  QTest::keyClick(view, Qt::Key_Equal, Qt::ControlModifier);
  QCOMPARE(view->zoom(), 1.5);
  const QPoint at(60, 40);
  const QPointF before = pictureAt(*view, at);
  // Each full notch (an angleDelta of 120) with Ctrl held steps up from 1.5 to 2 and then to 3.
  // The picture pixel under the pointer may move by at most one pixel, which allows for
  // whole-pixel scroll bar values.
  for (double expected : {2.0, 3.0}) {
    // The arguments are: position, global position, an empty pixel delta, an angle delta of one
    // notch upward, no buttons, Ctrl held, no scroll phase, and no inverted direction.
    QWheelEvent wheel(QPointF(at), QPointF(view->viewport()->mapToGlobal(at)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    QCOMPARE(view->zoom(), expected);
    const QPointF after = pictureAt(*view, at);
    QVERIFY2(
        std::abs(after.x() - before.x()) <= 1 && std::abs(after.y() - before.y()) <= 1,
        qPrintable(
            QStringLiteral("%1,%2 -> %3,%4").arg(before.x()).arg(before.y()).arg(after.x()).arg(after.y())));
  }
  // Half a notch twice makes one step.
  for (int i = 0; i < 2; ++i) {
    QWheelEvent wheel(QPointF(at), QPointF(view->viewport()->mapToGlobal(at)), QPoint(), QPoint(0, -60),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
  }
  QCOMPARE(view->zoom(), 2.0);
}

void PreviewZoomTest::draggingPans() {
  GuiFixture f;
  f.openPackage(1);
  TForm2* form2 = preview(f, 0);
  PictureView* view = form2->Image21;
  // Three plain pluses go from 1 to 1.5, then 2, then 3.
  QTest::keyClick(view, Qt::Key_Plus);
  QTest::keyClick(view, Qt::Key_Plus);
  QTest::keyClick(view, Qt::Key_Plus);  // 300%: 660 x 390 in 220 x 130
  QVERIFY(!view->wholePictureVisible());
  QScrollBar* h = view->horizontalScrollBar();
  QScrollBar* v = view->verticalScrollBar();
  const QPoint start(h->value(), v->value());
  QWidget* port = view->viewport();
  // The pointer travels from (100, 80) to (60, 50), which is (-40, -30) in total. The scroll bars
  // move the opposite way, by (+40, +30), so the picture follows the pointer. The intermediate
  // move must not change the total.
  sendMouse(port, QEvent::MouseButtonPress, QPoint(100, 80), Qt::LeftButton);
  sendMouse(port, QEvent::MouseMove, QPoint(70, 60), Qt::LeftButton);
  sendMouse(port, QEvent::MouseMove, QPoint(60, 50), Qt::LeftButton);
  sendMouse(port, QEvent::MouseButtonRelease, QPoint(60, 50), Qt::NoButton);
  QCOMPARE(QPoint(h->value(), v->value()), start + QPoint(40, 30));
  // Moving without a button pressed does nothing.
  sendMouse(port, QEvent::MouseMove, QPoint(10, 10), Qt::NoButton);
  QCOMPARE(QPoint(h->value(), v->value()), start + QPoint(40, 30));
}

void PreviewZoomTest::nextAndPreviousFollowTheStrip() {
  GuiFixture f;
  f.openPackage(7);
  // Cell 3 of the first page is picture 4, which the check on the next line confirms.
  TForm2* form2 = preview(f, 3);
  ThumbnailStrip& s = strip(f);
  QCOMPARE(s.currentIndex(), 4);
  QLineEdit* name = child<QLineEdit>(f.fmain(), "edNazwa");

  struct Step {
    Qt::Key key;
    int index;
    // frameCell is the selection's position within the shown page, checked as index - first.
    int first;  // the strip's first picture
  };
  // Space past the page's edge turns the strip's page; at the ends nothing
  // more happens.
  for (const Step& step :
       {Step{Qt::Key_Space, 5, 1}, Step{Qt::Key_Space, 6, 3}, Step{Qt::Key_Space, 7, 3},
        Step{Qt::Key_Space, 7, 3}, Step{Qt::Key_Backspace, 6, 3}, Step{Qt::Key_Backspace, 5, 3},
        Step{Qt::Key_Backspace, 4, 3}, Step{Qt::Key_Backspace, 3, 3}, Step{Qt::Key_Backspace, 2, 2},
        Step{Qt::Key_Backspace, 1, 1}, Step{Qt::Key_Backspace, 1, 1}}) {
    QTest::keyClick(form2->Image21, step.key);
    const QString expected = QStringLiteral("p%1").arg(step.index, 2, 10, QLatin1Char('0'));
    QCOMPARE(s.currentIndex(), step.index);
    QCOMPARE(s.firstShown(), step.first);
    QCOMPARE(s.frameCell(), step.index - step.first);
    QCOMPARE(form2->windowTitle(), expected);
    QCOMPARE(name->text(), expected);
    // Shown as the preview command shows it: the picture's size.
    QCOMPARE(form2->size(), GuiFixture::pictureSize(step.index));
    QCOMPARE(form2->Image21->pixels().size(), GuiFixture::pictureSize(step.index));
  }
  // Browsing past either end must not raise an error dialog.
  QVERIFY(f.dialogs->errors.isEmpty());
}

void PreviewZoomTest::arrowsScrollOrBrowse() {
  GuiFixture f;
  f.openPackage(3);
  TForm2* form2 = preview(f, 0);
  PictureView* view = form2->Image21;
  // Larger than the window: the arrows scroll.
  QTest::keyClick(view, Qt::Key_Plus);
  QTest::keyClick(view, Qt::Key_Plus);
  QVERIFY(!view->wholePictureVisible());
  const int left = view->horizontalScrollBar()->value();
  QTest::keyClick(view, Qt::Key_Right);
  QVERIFY(view->horizontalScrollBar()->value() > left);
  // Down scrolls here instead of browsing, so the selection and title stay on picture 1.
  QTest::keyClick(view, Qt::Key_Down);
  QCOMPARE(strip(f).currentIndex(), 1);
  QCOMPARE(form2->windowTitle(), QStringLiteral("p01"));

  // The whole picture in view: Right and Left browse, keeping the fit.
  QTest::keyClick(view, Qt::Key_F);
  QTest::keyClick(view, Qt::Key_Right);
  QCOMPARE(strip(f).currentIndex(), 2);
  QCOMPARE(form2->windowTitle(), QStringLiteral("p02"));
  QCOMPARE(view->mode(), PictureView::Mode::Fit);
  QVERIFY(view->wholePictureVisible());
  QTest::keyClick(view, Qt::Key_Left);
  QCOMPARE(strip(f).currentIndex(), 1);
  QCOMPARE(form2->windowTitle(), QStringLiteral("p01"));
}

void PreviewZoomTest::fullScreen() {
  GuiFixture f;
  f.openPackage(2);
  TForm2* form2 = preview(f, 1);
  // The window's geometry is saved so that leaving full screen can be checked against it.
  const QRect before = form2->geometry();
  QTest::keyClick(form2->Image21, Qt::Key_F11);
  // QTRY is used because full-screen state and geometry change asynchronously through the window
  // system.
  QTRY_VERIFY(form2->isFullScreen());
  const QRect screen = form2->screen()->geometry();
  QTRY_COMPARE(form2->geometry(), screen);
  QCOMPARE(form2->Image21->geometry(), form2->rect());
  QCOMPARE(form2->Image21->mode(), PictureView::Mode::Fit);
  QVERIFY(form2->Image21->wholePictureVisible());
  const QSize picture = GuiFixture::pictureSize(2);
  // Full screen shows the picture fitted, so the zoom is the smaller of the two screen-to-picture
  // ratios.
  const double fit =
      std::min(double(screen.width()) / picture.width(), double(screen.height()) / picture.height());
  QVERIFY(std::abs(form2->Image21->zoom() - fit) < 1e-9);
  QCOMPARE(form2->windowTitle(), QStringLiteral("p02"));

  // Escape leaves full screen first: the window as it was, showing the
  // picture as opened.
  QTest::keyClick(form2->Image21, Qt::Key_Escape);
  QTRY_VERIFY(!form2->isFullScreen());
  QVERIFY(form2->isVisible());
  QTRY_COMPARE(form2->geometry(), before);
  QCOMPARE(form2->Image21->mode(), PictureView::Mode::Opened);
  // F11 twice comes back as well; then Escape closes.
  QTest::keyClick(form2->Image21, Qt::Key_F11);
  QTRY_VERIFY(form2->isFullScreen());
  QTest::keyClick(form2->Image21, Qt::Key_F11);
  QTRY_VERIFY(!form2->isFullScreen());
  QTest::keyClick(form2->Image21, Qt::Key_Escape);
  QVERIFY(!form2->isVisible());

  // Closed while full screen (a new package closes it), it opens in a window.
  form2 = preview(f, 0);
  QTest::keyClick(form2->Image21, Qt::Key_F11);
  QTRY_VERIFY(form2->isFullScreen());
  // The preview is closed while still full screen, so the next preview must open as an ordinary
  // window sized to picture 1.
  f.fmain().closePreview();
  QVERIFY(!form2->isVisible());
  form2 = preview(f, 0);
  QVERIFY(!form2->isFullScreen());
  QCOMPARE(form2->size(), GuiFixture::pictureSize(1));
}

void PreviewZoomTest::slideshowAdvancesAndStops() {
  QTemporaryDir settings;
  // With a 60 ms interval the slideshow advances quickly. The settings must be in place before the
  // fixture exists, and the temporary directory is removed when the test ends.
  useSlideshowInterval(settings, 60);
  GuiFixture f;
  f.openPackage(3);
  TForm2* form2 = preview(f, 1);
  QTest::keyClick(form2->Image21, Qt::Key_F5);
  QVERIFY(form2->slideshowRunning());
  QTRY_VERIFY(form2->isFullScreen());
  QVERIFY(!child<QLabel>(*form2->Image21, "lblZoom")->isVisible());
  // p02, p03, then round to p01: the selection follows.
  QTRY_COMPARE(form2->windowTitle(), QStringLiteral("p03"));
  QCOMPARE(strip(f).currentIndex(), 3);
  QTRY_COMPARE(form2->windowTitle(), QStringLiteral("p01"));
  QCOMPARE(strip(f).currentIndex(), 1);
  QCOMPARE(form2->Image21->mode(), PictureView::Mode::Fit);

  // Any key stops it and does nothing else: still full screen.
  QTest::keyClick(form2->Image21, Qt::Key_A);
  QVERIFY(!form2->slideshowRunning());
  const QString stoppedAt = form2->windowTitle();
  // The wait of 200 ms lasts more than three intervals, so an unchanged title shows that the timer
  // has really stopped.
  QTest::qWait(200);
  QCOMPARE(form2->windowTitle(), stoppedAt);
  QVERIFY(form2->isFullScreen());

  // A click stops it too, and the click's release goes nowhere.
  QTest::keyClick(form2->Image21, Qt::Key_F5);
  QVERIFY(form2->slideshowRunning());
  // The click only stops the slideshow. Escape must still behave as usual afterwards.
  QTest::mouseClick(form2->Image21->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
  QVERIFY(!form2->slideshowRunning());
  // Keys work as before afterwards: Escape leaves full screen, then closes.
  QTest::keyClick(form2->Image21, Qt::Key_Escape);
  QTRY_VERIFY(!form2->isFullScreen());
  QTest::keyClick(form2->Image21, Qt::Key_Escape);
  QVERIFY(!form2->isVisible());
  QVERIFY(f.dialogs->errors.isEmpty());
}

void PreviewZoomTest::slideshowInterval() {
  QTemporaryDir settings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
  // With nothing stored, the interval defaults to 4000 ms.
  QCOMPARE(TForm2::slideshowInterval(), 4000);
  // A valid number is kept. A non-number falls back to 4000. Zero and negative values are raised
  // to kShortestSlideshowMs.
  for (const auto& [stored, expected] : {std::pair<QVariant, int>{2500, 2500},
                                         {QStringLiteral("bad"), 4000},
                                         {0, TForm2::kShortestSlideshowMs},
                                         {-5, TForm2::kShortestSlideshowMs}}) {
    // Each value is written through a temporary QSettings that ends with the statement, before
    // slideshowInterval reads it back.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kadrix"),
              QStringLiteral("Kadrix"))
        .setValue(QString::fromLatin1(TForm2::kSlideshowKey), stored);
    QCOMPARE(TForm2::slideshowInterval(), expected);
  }
}

// QTEST_MAIN creates the QApplication and runs every private slot. The .moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(PreviewZoomTest)
#include "preview_zoom_test.moc"
