// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/widgets/PictureView.h"

// Qt
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

// Standard
#include <algorithm>
#include <cmath>
#include <iterator>

namespace kadrix {

namespace {

constexpr double kEpsilon = 1e-6;
constexpr int kWheelStep = 120;  // one notch of a wheel
constexpr int kLabelMargin = 6;
constexpr int kScrollStep = 20;

// Used to decide sharp drawing: 2.0000001 counts as whole, but 1.5 does not.
bool wholeNumber(double v) { return std::abs(v - std::round(v)) < kEpsilon; }

}  // namespace

PictureView::PictureView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // paintEvent fills every exposed rectangle itself, so the viewport need not be cleared first.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setBackground(palette().color(QPalette::Window));
  zoomLabel_ = new QLabel(viewport());
  zoomLabel_->setObjectName(QStringLiteral("lblZoom"));
  // Mouse events pass through the label, so dragging and Ctrl+wheel also work over the corner it
  // covers.
  zoomLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  zoomLabel_->setMargin(3);
  zoomLabel_->setAutoFillBackground(true);
  QPalette pal = zoomLabel_->palette();
  pal.setColor(QPalette::Window, QColor(0, 0, 0, 160));
  pal.setColor(QPalette::WindowText, Qt::white);
  zoomLabel_->setPalette(pal);
  zoomLabel_->hide();
}

const QImage& PictureView::pixels() const {
  // The function-local static gives a reference that stays valid while there is no picture.
  static const QImage none;
  return pyramid_.isNull() ? none : pyramid_.level(0);
}

void PictureView::wipePicture() {
  pyramid_.wipe();
  jpeg_.wipe();
  viewport()->update();
}

void PictureView::takePicture(const JpegImage& jpeg, const QImage& pixels) {
  jpeg_ = jpeg;
  pyramid_ = PicturePyramid(pixels);
}

void PictureView::setPicture(const JpegImage& jpeg, const QImage& pixels) {
  takePicture(jpeg, pixels);
  mode_ = Mode::Opened;
  // Layout comes before the scroll values, because setValue is clamped to the bars' new ranges.
  layoutContent();
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
  viewport()->update();
  updateZoomLabel();
  emit zoomChanged();
}

void PictureView::replacePicture(const JpegImage& jpeg, const QImage& pixels) {
  if (mode_ == Mode::Opened) return setPicture(jpeg, pixels);
  takePicture(jpeg, pixels);
  layoutContent();
  // A new picture at the zoom chosen starts from its middle.
  for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) bar->setValue(bar->maximum() / 2);
  viewport()->update();
  updateZoomLabel();
  emit zoomChanged();
}

double PictureView::dpr() const { return viewport()->devicePixelRatioF(); }

// A 3000-pixel-wide picture at device pixel ratio 2 is 1500 widget pixels wide at real size.
QSizeF PictureView::realSize() const { return QSizeF(pyramid_.size()) / dpr(); }

QSizeF PictureView::contentSize(QSizeF room) const {
  if (pyramid_.isNull()) return QSizeF(0, 0);
  const QSizeF real = realSize();
  switch (mode_) {
    case Mode::Opened: {
      // Stretched to a larger view, but not by the part of a pixel that
      // rounding the window's size to whole pixels leaves.
      const auto side = [](double picture, double view) { return view >= picture + 1 ? view : picture; };
      return QSizeF(side(real.width(), room.width()), side(real.height(), room.height()));
    }
    case Mode::Fit: {
      // The smaller ratio makes both sides fit: 4000 x 3000 in 800 x 800 gives min(0.2, 0.267) =
      // 0.2, so 800 x 600. std::max stops a negative room from giving a negative size.
      const double z = std::min(room.width() / real.width(), room.height() / real.height());
      return real * std::max(z, 0.0);
    }
    case Mode::Zoom:
      break;
  }
  return real * zoom_;
}

double PictureView::zoom() const {
  if (pyramid_.isNull()) return 1.0;
  if (mode_ == Mode::Zoom) return zoom_;
  const QSizeF content = contentSize(QSizeF(viewport()->size()));
  const QSizeF real = realSize();
  // For Opened and Fit, the zoom is derived from the shown size. Stretched unevenly as opened, the
  // smaller stretch is reported.
  return std::min(content.width() / real.width(), content.height() / real.height());
}

QRectF PictureView::pictureRect() const {
  const QSizeF room(viewport()->size());
  const QSizeF content = contentSize(room);
  const double d = dpr();
  // As opened, the picture keeps to the top-left corner; else it is
  // centred along a side where it is smaller than the view.
  const bool centred = mode_ != Mode::Opened;
  const auto place = [d, centred](double roomSide, double contentSide, int scrolled) {
    const double at =
        centred && contentSide <= roomSide + kEpsilon ? (roomSide - contentSide) / 2 : -scrolled;
    // At dpr 1.5, the position 10.5 becomes round(15.75) / 1.5 = 16 / 1.5 ≈ 10.667.
    return std::round(at * d) / d;  // on a device pixel, so whole zooms stay sharp
  };
  return QRectF(QPointF(place(room.width(), content.width(), horizontalScrollBar()->value()),
                        place(room.height(), content.height(), verticalScrollBar()->value())),
                content);
}

bool PictureView::wholePictureVisible() const {
  // This relies on layoutContent leaving a bar's maximum at 0 whenever that bar is not needed.
  return horizontalScrollBar()->maximum() == 0 && verticalScrollBar()->maximum() == 0;
}

void PictureView::layoutContent() {
  // laying_ stops a nested call, made while the bars' policies and ranges change, from laying out
  // again.
  if (laying_) return;
  laying_ = true;
  const double barW = verticalScrollBar()->sizeHint().width();
  const double barH = horizontalScrollBar()->sizeHint().height();
  // The room without bars (maximumViewportSize leaves out the bars shown
  // always, which the last layout may have turned on).
  QSizeF full(maximumViewportSize());
  if (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn) full.rwidth() += barW;
  if (horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn) full.rheight() += barH;
  // A side less than 0.01 pixel over the room gets no bar.
  const auto over = [](double content, double room) { return content > room + 0.01; };
  QSizeF content = contentSize(full);
  bool needH = over(content.width(), full.width());
  bool needV = over(content.height(), full.height());
  // A bar takes room from the other direction.
  if (needH && !needV) needV = over(contentSize(full - QSizeF(0, barH)).height(), full.height() - barH);
  if (needV && !needH) needH = over(contentSize(full - QSizeF(barW, 0)).width(), full.width() - barW);
  const QSizeF room(full.width() - (needV ? barW : 0), full.height() - (needH ? barH : 0));
  // The content is measured again in the final room, since Opened and Fit sizes depend on the
  // room.
  content = contentSize(room);
  setHorizontalScrollBarPolicy(needH ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(needV ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  const auto range = [](QScrollBar* bar, bool need, double contentSide, double roomSide) {
    // An overflow of 1200.3 gives a maximum of 1201, so the last pixel can be reached. An overflow
    // of 1200.005 still gives 1200.
    bar->setRange(0, need ? static_cast<int>(std::ceil(contentSide - roomSide - 0.01)) : 0);
    bar->setPageStep(std::max(1, static_cast<int>(roomSide)));
    bar->setSingleStep(kScrollStep);
  };
  range(horizontalScrollBar(), needH, content.width(), room.width());
  range(verticalScrollBar(), needV, content.height(), room.height());
  viewport()->setCursor(wholePictureVisible() ? Qt::ArrowCursor : Qt::OpenHandCursor);
  laying_ = false;
  updateZoomLabel();
  viewport()->update();
}

QPointF PictureView::viewportCentre() const { return QRectF(viewport()->rect()).center(); }

double PictureView::nextZoom(double z, int direction) {
  if (direction > 0) {
    for (double step : kZoomSteps) {
      // The tolerance keeps a zoom equal to a step from returning that same step: nextZoom(0.5, 1)
      // gives 2/3, not 0.5. Past 32 or below 0.02, z comes back unchanged.
      if (step > z * (1 + kEpsilon)) return step;
    }
  } else {
    for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it) {
      if (*it < z * (1 - kEpsilon)) return *it;
    }
  }
  return z;
}

void PictureView::zoomBy(int steps, QPointF anchor) {
  double z = zoom();
  // Each step starts from the previous result. Once an end of the list is reached, further steps
  // change nothing.
  for (int i = 0; i < std::abs(steps); ++i) z = nextZoom(z, steps);
  setZoom(z, anchor);
}

void PictureView::setZoom(double z, QPointF anchor) {
  if (pyramid_.isNull()) return;
  // A fitted picture may be smaller than the smallest step; zooming in from
  // there is allowed.
  constexpr double kLargest = kZoomSteps[std::size(kZoomSteps) - 1];
  // A fitted zoom of 0.01 lowers the lower bound to 0.01. The upper bound is always 32.
  z = std::clamp(z, std::min(kZoomSteps[0], zoom()), kLargest);
  const QRectF before = pictureRect();
  // The picture point under the anchor, as a share of the picture.
  const double fx = (anchor.x() - before.left()) / before.width();
  const double fy = (anchor.y() - before.top()) / before.height();
  mode_ = Mode::Zoom;
  zoom_ = z;
  layoutContent();
  const QSizeF content = contentSize(QSizeF(viewport()->size()));
  // The new value puts share fx of the new width under the anchor. With fx 0.5, width 4000 and
  // anchor x 400, the value is 1600, which the bar clamps to its range.
  horizontalScrollBar()->setValue(static_cast<int>(std::lround(fx * content.width() - anchor.x())));
  verticalScrollBar()->setValue(static_cast<int>(std::lround(fy * content.height() - anchor.y())));
  viewport()->update();
  updateZoomLabel();
  emit zoomChanged();
}

void PictureView::fitToView() {
  if (pyramid_.isNull()) return;
  mode_ = Mode::Fit;
  layoutContent();
  viewport()->update();
  updateZoomLabel();
  emit zoomChanged();
}

void PictureView::showOpened() {
  if (mode_ == Mode::Opened) return;
  mode_ = Mode::Opened;
  layoutContent();
  // This returns to the top-left corner, as setPicture does.
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
  updateZoomLabel();
  emit zoomChanged();
}

QString PictureView::zoomText(double z) {
  const double percent = z * 100;
  const QLocale polish(QLocale::Polish, QLocale::Poland);
  // Below 9.95% one decimal is shown with the Polish comma, so 0.025 gives "2,5%". Above that,
  // whole percents are shown, so 0.0996 shows "10%" and 2/3 shows "67%".
  if (percent < 10 - 0.05) return polish.toString(percent, 'f', 1) + QLatin1Char('%');
  return QString::number(std::lround(percent)) + QLatin1Char('%');
}

void PictureView::setZoomLabelAllowed(bool allowed) {
  labelAllowed_ = allowed;
  updateZoomLabel();
}

void PictureView::setBackground(const QColor& colour) {
  background_ = colour;
  viewport()->update();
}

void PictureView::updateZoomLabel() {
  const bool shown = labelAllowed_ && mode_ != Mode::Opened && !pyramid_.isNull();
  if (!shown) {
    zoomLabel_->hide();
    return;
  }
  zoomLabel_->setText(zoomText(zoom()));
  // adjustSize runs first so that the corner placement uses the width of the new text.
  zoomLabel_->adjustSize();
  const QSize room = viewport()->size();
  zoomLabel_->move(room.width() - zoomLabel_->width() - kLabelMargin,
                   room.height() - zoomLabel_->height() - kLabelMargin);
  zoomLabel_->show();
}

void PictureView::paintEvent(QPaintEvent* event) {
  QPainter p(viewport());
  p.fillRect(event->rect(), background_);
  if (pyramid_.isNull()) return;
  const QRectF target = pictureRect();
  const QRectF visible = target.intersected(QRectF(event->rect()));
  if (visible.isEmpty()) return;
  // Only the part in view is read: its place in the picture, then in the
  // level drawn from.
  const QSize size = pyramid_.size();
  // A 4000-wide picture drawn 800 wide at dpr 1 gives toPictureX = 5 and scaleX = 0.2.
  const double toPictureX = size.width() / target.width();
  const double toPictureY = size.height() / target.height();
  const double d = dpr();
  const double scaleX = target.width() * d / size.width();
  const double scaleY = target.height() * d / size.height();
  // The level is chosen for the larger of the two scales, so an unevenly stretched picture is read
  // for its more enlarged side.
  const QImage& level = pyramid_.level(pyramid_.levelFor(std::max(scaleX, scaleY)));
  // lx and ly map picture pixels to the level's pixels; a half-size level gives 0.5.
  const double lx = static_cast<double>(level.width()) / size.width();
  const double ly = static_cast<double>(level.height()) / size.height();
  const QRectF source((visible.left() - target.left()) * toPictureX * lx,
                      (visible.top() - target.top()) * toPictureY * ly, visible.width() * toPictureX * lx,
                      visible.height() * toPictureY * ly);
  // Only whole scales of 1 or more, such as 2 or 3 device pixels per picture pixel, are drawn
  // unsmoothed. Scales like 1.5 or 0.5 are smoothed.
  const bool sharp =
      wholeNumber(scaleX) && wholeNumber(scaleY) && scaleX >= 1 - kEpsilon && scaleY >= 1 - kEpsilon;
  p.setRenderHint(QPainter::SmoothPixmapTransform, !sharp);
  p.drawImage(visible, level, source);
}

void PictureView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  layoutContent();
}

// pictureRect() reads the bars' values itself, so a repaint is all a scroll needs.
void PictureView::scrollContentsBy(int, int) { viewport()->update(); }

void PictureView::keyPressEvent(QKeyEvent* event) {
  // The keypad flag is dropped so that the keypad's + and - act like the main keys.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  const bool plain = mods == Qt::NoModifier;
  const bool ctrl = mods == Qt::ControlModifier;
  switch (event->key()) {
    case Qt::Key_Plus:
      // Typed with Shift on many keyboards.
      if ((mods & ~(Qt::ControlModifier | Qt::ShiftModifier)) == Qt::NoModifier) return zoomIn();
      break;
    case Qt::Key_Equal:
      if (ctrl || mods == (Qt::ControlModifier | Qt::ShiftModifier)) return zoomIn();
      break;
    case Qt::Key_Minus:
      if (plain || ctrl) return zoomOut();
      break;
    case Qt::Key_0:
      if (ctrl) return showRealSize();
      break;
    case Qt::Key_F:
      if (plain) return fitToView();
      break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
      if (wholePictureVisible()) {
        // ignore() without the base class lets the arrow reach the parent; the base class would
        // consume it.
        event->ignore();
        return;
      }
      break;
    default:
      break;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void PictureView::wheelEvent(QWheelEvent* event) {
  if ((event->modifiers() & Qt::ControlModifier) == 0) return QAbstractScrollArea::wheelEvent(event);
  event->accept();
  // The angle accumulates, so small high-resolution deltas of 40, 40 and 40 give one step on the
  // third. Division truncates toward zero, so -130 gives -1 step and leaves -10.
  wheelRest_ += event->angleDelta().y();
  const int steps = wheelRest_ / kWheelStep;
  if (steps == 0) return;
  wheelRest_ -= steps * kWheelStep;
  zoomBy(steps, event->position());
}

void PictureView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  dragging_ = true;
  // Global positions keep the measured movement independent of the view scrolling under the
  // pointer.
  dragStart_ = event->globalPosition().toPoint();
  dragScroll_ = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
  if (!wholePictureVisible()) viewport()->setCursor(Qt::ClosedHandCursor);
  event->accept();
}

void PictureView::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return QAbstractScrollArea::mouseMoveEvent(event);
  const QPoint moved = event->globalPosition().toPoint() - dragStart_;
  // Moving the pointer right lowers the scroll value by the same distance, and the bars clamp the
  // result to their range.
  horizontalScrollBar()->setValue(dragScroll_.x() - moved.x());
  verticalScrollBar()->setValue(dragScroll_.y() - moved.y());
  event->accept();
}

void PictureView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !dragging_) return QAbstractScrollArea::mouseReleaseEvent(event);
  dragging_ = false;
  // After a drag the open hand is shown again only while there is something to scroll.
  viewport()->setCursor(wholePictureVisible() ? Qt::ArrowCursor : Qt::OpenHandCursor);
  event->accept();
}

}  // namespace kadrix
