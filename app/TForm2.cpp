// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TForm2.h"

// Qt
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

// Local
#include <algorithm>
#include <cmath>

#include "display/widgets/Look.h"
#include "display/widgets/PictureView.h"

namespace kadrix {

TForm2::TForm2(SizeSource previewSize, QMenu* popupMenu)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      previewSize_(std::move(previewSize)) {
  setObjectName(QStringLiteral("Form2"));
  setFont(look::windowFont(11, false));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, look::kButtonFace);
  setPalette(pal);
  setAutoFillBackground(true);
  resize(273, 284);

  Image21 = new PictureView(this);
  Image21->setObjectName(QStringLiteral("Image21"));
  Image21->setBackground(look::kButtonFace);
  // A small picture gets a window of exactly its size.
  Image21->setMinimumSize(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Image21);

  slideshow_ = new QTimer(this);
  // Each tick browses one picture forward with wrap, so after the last picture comes the first and
  // the slideshow never runs out; without a browse handler a tick does nothing.
  connect(slideshow_, &QTimer::timeout, this, [this] { browse(1, true); });

  look::sharePopupMenu(this, popupMenu);
}

void TForm2::wipePicture() { Image21->wipePicture(); }

void TForm2::setPicture(const JpegImage& jpeg, const QImage& pixels) {
  if (isVisible()) {
    Image21->replacePicture(jpeg, pixels);
  } else {
    Image21->setPicture(jpeg, pixels);
  }
  // The size is taken from the source now, when the picture is handed over, so a later change of
  // selection in the main window does not resize the preview; without a size source the pixels'
  // own size is used.
  shownSize_ = previewSize_ ? previewSize_() : pixels.size();
  // A hidden window gets its size later, from showEvent through FormShow.
  if (isVisible()) applyPreviewSize();
}

QSize TForm2::fittedClientSize(QSize picture) const {
  if (picture.isEmpty()) return picture;
  // One picture pixel per device pixel.
  const double ratio = devicePixelRatioF();
  // Dividing by the device pixel ratio and rounding up gives logical pixels: a 1000 x 750 picture
  // at ratio 1.5 gives ceil(666.7) x 500 = 667 x 500.
  picture = QSize(static_cast<int>(std::ceil(picture.width() / ratio)),
                  static_cast<int>(std::ceil(picture.height() / ratio)));
  const QScreen* where = screen();
  if (where == nullptr) return picture;
  // The frame the window manager adds is known once the window was shown;
  // before that, a title bar's height is a fair guess.
  QSize frame = frameGeometry().size() - geometry().size();
  // The frame is empty until the window has been shown.
  if (frame.isEmpty()) frame = QSize(0, style()->pixelMetric(QStyle::PM_TitleBarHeight));
  const QSize room = where->availableGeometry().size() - frame;
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  QSize client = picture;
  // Worked example, with a 16-pixel scroll bar: room 1900 x 1000 and picture 1200 x 1400 make low
  // true, so the width grows to 1216; bounding then gives 1216 x 1000.
  const bool narrow = client.width() > room.width();
  const bool low = client.height() > room.height();
  // A scroll bar takes room from the other direction.
  if (narrow) client.rheight() += bar;
  if (low) client.rwidth() += bar;
  // The lower bound of 1 x 1 keeps the size valid even when the frame leaves no room.
  return client.boundedTo(room).expandedTo(QSize(1, 1));
}

void TForm2::applyPreviewSize() {
  // A zoomed or full-screen picture keeps the size the user gave it. An empty shownSize_ means no
  // picture has been handed over yet.
  if (shownSize_.isEmpty() || isFullScreen() || Image21->mode() != PictureView::Mode::Opened) return;
  resize(fittedClientSize(shownSize_));
  // Keep the whole window on the available area.
  if (const QScreen* where = screen()) {
    const QRect area = where->availableGeometry();
    const QRect frame = frameGeometry();
    if (!area.contains(frame)) {
      // The frame is clamped into the area. With an area from 0 to 1919 and an 800-wide frame at
      // left 1500, the new left is min(1500, 1120) = 1120. A frame wider than the area lands at
      // area.left().
      const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
      const int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
      move(x, y);
    }
  }
  // Paints at once instead of waiting for a queued update.
  repaint();
}

void TForm2::FormShow() { applyPreviewSize(); }

void TForm2::FormActivate() { applyPreviewSize(); }

void TForm2::browse(int step, bool wrap) {
  if (browse_) browse_(step, wrap);
}

void TForm2::showNext() { browse(1, false); }

void TForm2::showPrevious() { browse(-1, false); }

void TForm2::toggleFullScreen() {
  if (isFullScreen()) return leaveFullScreen();
  // Only an opened picture is fitted here and turned back to opened on leaving; a zoomed one is
  // left as it is both ways.
  openedBeforeFullScreen_ = Image21->mode() == PictureView::Mode::Opened;
  if (openedBeforeFullScreen_) Image21->fitToView();
  Image21->setBackground(Qt::black);
  showFullScreen();
}

void TForm2::leaveFullScreen() {
  // This runs before the full-screen check, so Escape and close also end a slideshow in any case.
  stopSlideshow();
  if (!isFullScreen()) return;
  showNormal();
  Image21->setBackground(look::kButtonFace);
  if (openedBeforeFullScreen_) {
    Image21->showOpened();
    applyPreviewSize();
  }
}

int TForm2::slideshowInterval() {
  const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kadrix"),
                           QStringLiteral("Kadrix"));
  bool number = false;
  const int ms = settings.value(QString::fromLatin1(kSlideshowKey)).toInt(&number);
  // A stored 20 gives 50, and a stored "abc" or a missing key gives 4000.
  return number ? std::max(ms, kShortestSlideshowMs) : kDefaultSlideshowMs;
}

void TForm2::startSlideshow() {
  if (!isFullScreen()) toggleFullScreen();
  Image21->fitToView();
  Image21->setZoomLabelAllowed(false);
  // The filter is installed only when no slideshow runs yet. Starting again while one runs only
  // restarts the interval.
  if (!slideshow_->isActive()) qApp->installEventFilter(this);
  slideshow_->start(slideshowInterval());
}

void TForm2::stopSlideshow() {
  if (!slideshow_->isActive()) return;
  slideshow_->stop();
  Image21->setZoomLabelAllowed(true);
  // The click that stopped it is swallowed to its release.
  if (!swallowClick_) qApp->removeEventFilter(this);
}

bool TForm2::slideshowRunning() const { return slideshow_->isActive(); }

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
  // Installed on the application while a slideshow runs (and to the end of
  // the click that stopped it), before the shortcut keys are routed.
  if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != this) return false;
  switch (event->type()) {
    case QEvent::KeyPress:
      // A key pressed while the slideshow runs stops it and is consumed; otherwise keys reach
      // keyPressEvent as usual.
      if (!slideshow_->isActive()) return false;
      stopSlideshow();
      return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      if (!slideshow_->isActive() && !swallowClick_) return false;
      // A press while the slideshow runs, or a further press before the release, is consumed along
      // with the rest of that click.
      swallowClick_ = true;
      stopSlideshow();
      return true;
    case QEvent::ContextMenu:
      return swallowClick_;
    case QEvent::MouseButtonRelease:
      if (!swallowClick_) return false;
      swallowClick_ = false;
      // The filter goes at the release unless a new slideshow has started in between.
      if (!slideshow_->isActive()) qApp->removeEventFilter(this);
      return true;
    default:
      return false;
  }
}

void TForm2::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FormShow();
}

void TForm2::hideEvent(QHideEvent* event) {
  // Stops the timer so that it does not browse while the window is hidden.
  stopSlideshow();
  QWidget::hideEvent(event);
}

void TForm2::closeEvent(QCloseEvent* event) {
  // The next preview opens in a window again.
  leaveFullScreen();
  QWidget::closeEvent(event);
}

void TForm2::keyPressEvent(QKeyEvent* event) {
  // Keys with Ctrl, Alt or Shift go to the base class untouched; a keypad arrow still counts as a
  // plain key.
  if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return QWidget::keyPressEvent(event);
  switch (event->key()) {
    case Qt::Key_Escape:
      if (isFullScreen()) {
        leaveFullScreen();
      } else {
        close();
      }
      break;
    case Qt::Key_Space:
    case Qt::Key_Right:
      showNext();
      break;
    case Qt::Key_Backspace:
    case Qt::Key_Left:
      showPrevious();
      break;
    case Qt::Key_F11:
      toggleFullScreen();
      break;
    case Qt::Key_F5:
      startSlideshow();
      break;
    default:
      return QWidget::keyPressEvent(event);
  }
  event->accept();
}

bool TForm2::event(QEvent* event) {
  // The base class handles the event first, and its result is returned unchanged; each activation
  // then resizes through FormActivate.
  const bool handled = QWidget::event(event);
  if (event->type() == QEvent::WindowActivate) FormActivate();
  return handled;
}

}  // namespace kadrix
