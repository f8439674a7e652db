// SPDX-License-Identifier: GPL-3.0-or-later
// TForm2: the preview window. It shows one picture in Image21, a
// PictureView: at first pixel for pixel (one picture pixel per device
// pixel), inside scroll bars where the picture is larger than the window and
// stretched where the window is made larger than the picture; then at any
// zoom the user chooses (see PictureView).
//
// Each time the window is shown or activated while the picture is shown as
// opened (no zoom chosen, not full screen), its client area is set to the
// size of the picture it shows (the stored size the owner gave when the
// picture was handed over), so a resized preview snaps back on activation,
// and selecting another picture in the main window changes nothing until the
// preview command is given again. A picture larger than the screen's
// available area gets a window that fits that area, with scroll bars; the
// window is moved back onto that area when it would stand out of it. Closing
// only hides it; the picture stays until the next setPicture. Its context
// menu is the popup menu it is given (the main window's).
//
// Keys of its own (the menus' shortcut keys are routed before them):
//   Space, Backspace   the next and the previous picture of the package,
//                      through the browse handler the owner gives (which
//                      moves the main window's selection and previews it);
//   Right, Left        the same while the whole picture is in view (else
//                      they scroll);
//   F11                full screen on and off;
//   F5                 a slideshow in full screen: the next picture every
//                      slideshowInterval() milliseconds, after the last the
//                      first; any key or click stops it (and does nothing else);
//   Escape             leaves full screen first; otherwise closes.
// Full screen shows the picture fitted, on black; leaving it returns to the
// window and the way the picture was shown before.
#pragma once

// Qt
#include <QSize>
#include <QWidget>

// Local
#include <functional>

class QMenu;
class QTimer;

namespace kadrix {

class JpegImage;
class PictureView;

class TForm2 : public QWidget {
 public:
  using SizeSource = std::function<QSize()>;
  // Shows the picture step places after the selected one (before it when
  // negative); with wrap, past the last picture comes the first. False when
  // there is no such picture.
  using Browse = std::function<bool(int step, bool wrap)>;

  // The settings key of the slideshow's interval in milliseconds.
  static constexpr const char* kSlideshowKey = "SlideshowIntervalMs";
  static constexpr int kDefaultSlideshowMs = 4000;
  static constexpr int kShortestSlideshowMs = 50;

  TForm2(SizeSource previewSize, QMenu* popupMenu);

  void setBrowse(Browse browse) { browse_ = std::move(browse); }

  // Gives Image21 its own copy of the picture; the window takes the size the
  // size source gives now. A hidden window shows it as opened; a visible one
  // keeps the way it shows pictures.
  void setPicture(const JpegImage& jpeg, const QImage& pixels);
  // Lets go of the picture and overwrites it (PictureView::wipePicture).
  void wipePicture();

  // Sets the client size from the picture shown and repaints at once (only
  // while the picture is shown as opened and not full screen).
  void FormShow();
  void FormActivate();

  // The client size the window takes for a picture of pictureSize (picture
  // pixels): the picture's own size in device pixels, or less where the
  // screen's available area is smaller.
  QSize fittedClientSize(QSize pictureSize) const;

  void showNext();
  void showPrevious();
  void toggleFullScreen();
  void startSlideshow();
  void stopSlideshow();
  bool slideshowRunning() const;
  // The slideshow's interval: the setting, kDefaultSlideshowMs when it is
  // missing or not a number, never below kShortestSlideshowMs.
  static int slideshowInterval();

  PictureView* Image21;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyPreviewSize();
  void browse(int step, bool wrap);
  void leaveFullScreen();

  SizeSource previewSize_;
  QSize shownSize_;
  Browse browse_;
  QTimer* slideshow_;
  bool openedBeforeFullScreen_ = false;
  bool swallowClick_ = false;  // the rest of the click that stopped a slideshow
};

}  // namespace kadrix
