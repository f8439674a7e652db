// TForm2: the preview window. It shows one picture in Image21, pixel for
// pixel, inside a scroll area; when the window is made larger than the
// picture, the picture stretches to it.
//
// Each time the window is shown or activated its client area is set to the
// size of the picture it shows (the stored size the owner gave when the
// picture was handed over), so a resized preview snaps back on activation,
// and selecting another picture in the main window changes nothing until the
// preview command is given again. A picture larger than the screen's
// available area gets a window that fits that area, with scroll bars; the
// window is moved back onto that area when it would stand out of it. Escape
// closes it. Closing only hides it; the picture stays until the next
// setPicture. Its context menu is the popup menu it is given (the main
// window's).
#pragma once

// Qt
#include <QSize>
#include <QWidget>

// Local
#include <functional>

class QMenu;
class QScrollArea;

namespace kadrix {

class JpegImage;
class StretchImage;

class TForm2 : public QWidget {
 public:
  using SizeSource = std::function<QSize()>;

  TForm2(SizeSource previewSize, QMenu* popupMenu);

  // Gives Image21 its own copy of the picture; the window takes the size the
  // size source gives now.
  void setPicture(const JpegImage& jpeg, const QImage& pixels);

  // Sets the client size from the picture shown and repaints at once.
  void FormShow();
  void FormActivate();

  // The client size the window takes for a picture of pictureSize: the
  // picture's own size, or less where the screen's available area is smaller.
  QSize fittedClientSize(QSize pictureSize) const;

  StretchImage* Image21;
  QScrollArea* scrollArea;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void applyPreviewSize();

  SizeSource previewSize_;
  QSize shownSize_;
};

}  // namespace kadrix
