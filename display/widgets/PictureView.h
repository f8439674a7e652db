// SPDX-License-Identifier: GPL-3.0-or-later
// PictureView: the picture of the preview window, at any zoom, of which only
// the part in view is drawn.
//
// It owns its copy of the picture: the JPEG object (the compressed bytes) and
// the decoded pixels, kept as the levels of a PicturePyramid. Three ways of
// showing it:
//   Opened  as the preview first shows a picture: one picture pixel per
//           device pixel, stretched (proportions not kept) along a side where
//           the view is larger than the picture, scrolled where it is smaller;
//   Fit     the whole picture, proportions kept, as large as the view allows;
//   Zoom    a chosen zoom (device pixels per picture pixel), centred along a
//           side where it is smaller than the view, scrolled where larger.
// A zoom command leaves Opened. Zooming keeps the picture point under its
// anchor (the pointer, or the view's centre) in place. Scaling down is drawn
// smoothly from the pyramid level just larger than the target; whole zooms of
// 1 and more keep the pixels sharp.
//
// Input: Ctrl++ (also Ctrl+=), +, Ctrl+- and - zoom one step of kZoomSteps;
// Ctrl+0 real size; F fits; Ctrl+wheel zooms about the pointer, the wheel
// alone scrolls; dragging with the left button pans. The arrow keys scroll
// while the picture is larger than the view; while the whole picture is in
// view they, like every key not named here, go to the parent.
//
// The zoom is shown in a small label in the bottom-right corner (lblZoom)
// whenever the picture is not shown as opened, unless turned off.
#pragma once

// Qt
#include <QAbstractScrollArea>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

// Local
#include "display/PicturePyramid.h"
#include "platform/JpegImage.h"

class QLabel;

namespace kadrix {

class PictureView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  enum class Mode { Opened, Fit, Zoom };

  // The zooms the steps go through (device pixels per picture pixel).
  static constexpr double kZoomSteps[] = {0.02, 0.03, 0.05, 0.07, 0.1, 0.15, 0.2, 0.25, 1.0 / 3, 0.5, 2.0 / 3,
                                          1.0,  1.5,  2.0,  3.0,  4.0, 6.0,  8.0, 12.0, 16.0,    32.0};

  explicit PictureView(QWidget* parent);

  // Takes a copy of jpeg and its decoded pixels and shows them as opened.
  void setPicture(const JpegImage& jpeg, const QImage& pixels);
  // The same, keeping the way pictures are shown now (Fit stays Fit, a zoom
  // stays that zoom, centred).
  void replacePicture(const JpegImage& jpeg, const QImage& pixels);
  const JpegImage& picture() const { return jpeg_; }
  // The decoded picture (32-bit), as it is drawn at real size.
  const QImage& pixels() const;
  // Shows nothing and overwrites the pixels and the JPEG bytes it kept (a
  // protected package closed); a picture set afterwards shows as usual.
  void wipePicture();
  const PicturePyramid& pyramid() const { return pyramid_; }

  Mode mode() const { return mode_; }
  // Device pixels per picture pixel now; as opened, the smaller of the two
  // stretches (1 while the view is not larger than the picture).
  double zoom() const;
  // The picture's real size (one picture pixel per device pixel) in this
  // widget's pixels.
  QSizeF realSize() const;
  // Where the picture is drawn, in the viewport's coordinates.
  QRectF pictureRect() const;
  // Whether the whole picture is in view (nothing to scroll).
  bool wholePictureVisible() const;

  void showOpened();
  void zoomIn() { zoomBy(1, viewportCentre()); }
  void zoomOut() { zoomBy(-1, viewportCentre()); }
  // Steps steps along kZoomSteps (negative: smaller), keeping the picture
  // point under anchor (viewport coordinates) where it is.
  void zoomBy(int steps, QPointF anchor);
  void setZoom(double zoom, QPointF anchor);
  void showRealSize() { setZoom(1.0, viewportCentre()); }
  void fitToView();

  // The zoom step after (direction > 0) or before z; z when there is none.
  static double nextZoom(double z, int direction);
  // The text lblZoom shows for zoom z, e.g. "50%" or "2,5%".
  static QString zoomText(double z);

  // Whether lblZoom may show (off in a slideshow).
  void setZoomLabelAllowed(bool allowed);
  // The colour around the picture.
  void setBackground(const QColor& colour);

 signals:
  void zoomChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QPointF viewportCentre() const;
  double dpr() const;
  // The picture's size in widget pixels in the current mode, for a view of
  // size room.
  QSizeF contentSize(QSizeF room) const;
  void layoutContent();
  void updateZoomLabel();
  void takePicture(const JpegImage& jpeg, const QImage& pixels);

  JpegImage jpeg_;
  PicturePyramid pyramid_;
  Mode mode_ = Mode::Opened;
  double zoom_ = 1.0;  // for Mode::Zoom
  bool labelAllowed_ = true;
  bool laying_ = false;
  QColor background_;
  QLabel* zoomLabel_;
  QPoint dragStart_;
  QPoint dragScroll_;
  bool dragging_ = false;
  int wheelRest_ = 0;  // wheel angle not yet turned into a step
};

}  // namespace kadrix
