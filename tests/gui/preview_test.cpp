// SPDX-License-Identifier: GPL-3.0-or-later
// The preview window: size and caption from the selected picture, the size
// restored on activation, its own copy of the picture, and the shortcut keys
// pressed while it has the focus.

// Qt
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

// Local
#include "GuiFixture.h"
#include "app/TFPomoc.h"
#include "app/TFmain.h"
#include "app/TForm2.h"
#include "display/widgets/PictureView.h"
#include "display/widgets/StripView.h"
#include "display/widgets/ThumbnailStrip.h"
#include "store/PackageStore.h"

using namespace kadrix;

namespace {

void select(TFmain& fmain, int cell) {
  QTest::mouseClick(child<StripView>(fmain, "PBxIma"), Qt::LeftButton, {}, QPoint(cell * 160 + 80, 60));
}

void activate(QWidget* window) {
  window->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window));
}

}  // namespace

class PreviewTest : public QObject {
  Q_OBJECT

 private slots:
  void previewTakesStoredSizeAndName();
  void activationRestoresTheSelectedSize();
  void nothingSelectedShowsNothing();
  void largePicturesFitTheScreen_data();
  void largePicturesFitTheScreen();
  void escapeCloses();
  void shortcutsFromThePreview();
};

void PreviewTest::previewTakesStoredSizeAndName() {
  GuiFixture f;
  f.openPackage(3);
  TFmain& fmain = f.fmain();
  select(fmain, 1);
  QTest::keyClick(&fmain, Qt::Key_P, Qt::ControlModifier);

  TForm2* form2 = f.windows().Form2;
  QVERIFY(QTest::qWaitForWindowExposed(form2));
  QCOMPARE(form2->size(), GuiFixture::pictureSize(2));
  QCOMPARE(form2->windowTitle(), QStringLiteral("p02"));
  QCOMPARE(form2->Image21->geometry(), form2->rect());
  QCOMPARE(form2->Image21->pixels().size(), GuiFixture::pictureSize(2));

  // The same command again leaves the one window.
  QTest::keyClick(&fmain, Qt::Key_P, Qt::ControlModifier);
  QCOMPARE(QApplication::topLevelWidgets().count(form2), 1);
  QVERIFY(form2->isVisible());
}

void PreviewTest::activationRestoresTheSelectedSize() {
  GuiFixture f;
  f.openPackage(3);
  TFmain& fmain = f.fmain();
  select(fmain, 0);
  fmain.mnuPokazClick();
  TForm2* form2 = f.windows().Form2;
  QVERIFY(QTest::qWaitForWindowExposed(form2));
  activate(form2);

  form2->resize(300, 100);
  activate(&fmain);
  activate(form2);
  QCOMPARE(form2->size(), GuiFixture::pictureSize(1));

  // Another picture selected: the preview keeps its own copy of the first
  // picture, and its size, until the command is given again.
  activate(&fmain);
  select(fmain, 2);
  activate(form2);
  QCOMPARE(form2->size(), GuiFixture::pictureSize(1));
  QCOMPARE(form2->Image21->pixels().size(), GuiFixture::pictureSize(1));
  QCOMPARE(form2->Image21->picture().width(), GuiFixture::pictureSize(1).width());
  QCOMPARE(form2->windowTitle(), QStringLiteral("p01"));
}

void PreviewTest::largePicturesFitTheScreen_data() {
  // Multiples of the screen's available area.
  QTest::addColumn<double>("wide");
  QTest::addColumn<double>("high");
  QTest::newRow("wider and higher") << 2.5 << 1.8;
  QTest::newRow("wider only") << 1.5 << 0.5;
  QTest::newRow("higher only") << 0.4 << 1.3;
}

// A picture larger than the screen: the window fits the available area and
// shows the picture pixel for pixel, with scroll bars to reach the rest.
void PreviewTest::largePicturesFitTheScreen() {
  QFETCH(double, wide);
  QFETCH(double, high);
  GuiFixture f;
  TFmain& fmain = f.fmain();
  TForm2* form2 = f.windows().Form2;
  const QRect area = form2->screen()->availableGeometry();
  const QSize big(int(area.width() * wide), int(area.height() * high));
  QImage image(big, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  const QString path = f.dir.filePath(QStringLiteral("duzy.jpg"));
  QVERIFY(image.save(path, "JPEG"));
  PackageStore& store = fmain.store();
  store.newPackage(QStringLiteral("test"));
  QCOMPARE(store.Ajouter(path), 1);
  fmain.showOpenedPackage();
  select(fmain, 0);
  fmain.mnuPokazClick();
  QVERIFY(QTest::qWaitForWindowExposed(form2));
  activate(form2);

  QVERIFY2(area.contains(form2->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                 .arg(form2->frameGeometry().x())
                                                                 .arg(form2->frameGeometry().y())
                                                                 .arg(form2->width())
                                                                 .arg(form2->height())));
  PictureView* view = form2->Image21;
  QCOMPARE(view->pictureRect().size(), QSizeF(big));  // pixel for pixel
  QCOMPARE(view->horizontalScrollBar()->isVisible(), big.width() > form2->width());
  QCOMPARE(view->verticalScrollBar()->isVisible(), big.height() > form2->height());
  QCOMPARE(view->horizontalScrollBar()->maximum(), std::max(0, big.width() - view->viewport()->width()));
  QCOMPARE(view->verticalScrollBar()->maximum(), std::max(0, big.height() - view->viewport()->height()));
  // A direction that fits keeps the picture's size plus the other bar.
  if (wide < 1) QVERIFY(form2->width() >= big.width());
  if (high < 1) QVERIFY(form2->height() >= big.height());

  // Reactivated, it keeps that size.
  activate(&fmain);
  activate(form2);
  QVERIFY(area.contains(form2->frameGeometry()));
  QCOMPARE(view->pictureRect().size(), QSizeF(big));
}

void PreviewTest::escapeCloses() {
  GuiFixture f;
  f.openPackage(2);
  TFmain& fmain = f.fmain();
  select(fmain, 1);
  fmain.mnuPokazClick();
  TForm2* form2 = f.windows().Form2;
  activate(form2);
  QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape);
  QVERIFY(!form2->isVisible());
  QVERIFY(fmain.isVisible());
}

void PreviewTest::nothingSelectedShowsNothing() {
  GuiFixture f;
  TFmain& fmain = f.fmain();
  QTest::keyClick(&fmain, Qt::Key_P, Qt::ControlModifier);
  QVERIFY(!f.windows().Form2->isVisible());
  QVERIFY(f.dialogs->errors.isEmpty());
}

void PreviewTest::shortcutsFromThePreview() {
  GuiFixture f;
  f.openPackage(3);
  TFmain& fmain = f.fmain();
  select(fmain, 0);
  fmain.mnuPokazClick();
  TForm2* form2 = f.windows().Form2;
  activate(form2);

  // Ctrl+P in the preview previews the picture now selected in the main window.
  select(fmain, 2);
  QTest::keyClick(form2, Qt::Key_P, Qt::ControlModifier);
  QCOMPARE(form2->windowTitle(), QStringLiteral("p03"));
  QCOMPARE(form2->Image21->pixels().size(), GuiFixture::pictureSize(3));

  // F1 opens the help window modally; it is closed from inside its loop.
  TFPomoc* help = f.windows().FPomoc;
  bool helpShown = false;
  QTimer::singleShot(0, help, [&] {
    helpShown = help->isVisible() && QApplication::activeModalWidget() == help;
    help->bitZamknij->click();
  });
  QTest::keyClick(form2, Qt::Key_F1);
  QVERIFY(helpShown);
  QVERIFY(!help->isVisible());

  // Ctrl+X ends the program: the main window closes and the preview goes.
  QTest::keyClick(form2, Qt::Key_X, Qt::ControlModifier);
  QVERIFY(fmain.endRequested());
  QVERIFY(!fmain.isVisible());
  QVERIFY(!form2->isVisible());
  QVERIFY(f.dialogs->errors.isEmpty());
}

QTEST_MAIN(PreviewTest)
#include "preview_test.moc"
