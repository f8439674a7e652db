/*
 * Builds the preview window: a top-level window with a title bar, system menu and close button,
 * whose only child Image21 fills it through a layout with no margins or spacing. A picture given
 * to the window goes straight on to Image21. Each time the window is shown or activated, Qt's own
 * handling runs first, then the size from the source given at construction is applied and painted
 * at once.
 */
#include "display/widgets/TForm2.h"

// Qt
#include <QEvent>
#include <QMenu>
#include <QVBoxLayout>

// Local
#include "display/widgets/Look.h"
#include "display/widgets/StretchImage.h"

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
  // A starting size only; the size source replaces it on the first show.
  resize(273, 284);

  Image21 = new StretchImage(this);
  Image21->setObjectName(QStringLiteral("Image21"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Image21);

  look::sharePopupMenu(this, popupMenu);
}

void TForm2::setPicture(const JpegImage& jpeg, const QImage& pixels) { Image21->setPicture(jpeg, pixels); }

void TForm2::applyPreviewSize() {
  const QSize size = previewSize_ ? previewSize_() : QSize();
  resize(size);
  repaint();
}

void TForm2::FormShow() { applyPreviewSize(); }

void TForm2::FormActivate() { applyPreviewSize(); }

void TForm2::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FormShow();
}

bool TForm2::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // Any event that activates the window resizes it, so a preview the user has resized returns to
  // the given size.
  if (event->type() == QEvent::WindowActivate) FormActivate();
  return handled;
}

}  // namespace kadrix
