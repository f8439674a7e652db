// TForm2: the preview window. It shows one picture in Image21, which fills
// the client area and stretches the picture to it.
//
// Each time the window is shown or activated its client area is set to the
// size the owner gives (the stored size of the picture selected in the main
// window), so a resized preview snaps back on activation. Closing only hides
// it; the picture stays until the next setPicture. Its context menu is the
// popup menu it is given (the main window's).
#pragma once

// Qt
#include <QSize>
#include <QWidget>

// Local
#include <functional>

class QMenu;

namespace kadrix {

class JpegImage;
class StretchImage;

class TForm2 : public QWidget {
 public:
  using SizeSource = std::function<QSize()>;

  TForm2(SizeSource previewSize, QMenu* popupMenu);

  // Gives Image21 its own copy of the picture.
  void setPicture(const JpegImage& jpeg, const QImage& pixels);

  // Sets the client size from the size source and repaints at once.
  void FormShow();
  void FormActivate();

  StretchImage* Image21;

 protected:
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void applyPreviewSize();

  SizeSource previewSize_;
};

}  // namespace kadrix
