#include "app/TForm2.h"

// Qt
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

// Local
#include <algorithm>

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
  resize(273, 284);

  Image21 = new StretchImage(this);
  Image21->setObjectName(QStringLiteral("Image21"));
  scrollArea = new QScrollArea(this);
  scrollArea->setObjectName(QStringLiteral("ScrollBox"));
  scrollArea->setFrameShape(QFrame::NoFrame);
  // Resizable: a window larger than the picture stretches it, a smaller one
  // scrolls it (Image21 never gets smaller than the picture).
  scrollArea->setWidgetResizable(true);
  scrollArea->setWidget(Image21);
  // A small picture gets a window of exactly its size: the scroll area's own
  // minimum (room for both bars) must not widen it.
  scrollArea->setMinimumSize(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(scrollArea);

  look::sharePopupMenu(this, popupMenu);
}

void TForm2::setPicture(const JpegImage& jpeg, const QImage& pixels) {
  Image21->setPicture(jpeg, pixels);
  shownSize_ = previewSize_ ? previewSize_() : pixels.size();
  Image21->setMinimumSize(shownSize_);
}

QSize TForm2::fittedClientSize(QSize picture) const {
  const QScreen* where = screen();
  if (where == nullptr || picture.isEmpty()) return picture;
  // The frame the window manager adds is known once the window was shown;
  // before that, a title bar's height is a fair guess.
  QSize frame = frameGeometry().size() - geometry().size();
  if (frame.isEmpty()) frame = QSize(0, style()->pixelMetric(QStyle::PM_TitleBarHeight));
  const QSize room = where->availableGeometry().size() - frame;
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  QSize client = picture;
  const bool narrow = client.width() > room.width();
  const bool low = client.height() > room.height();
  // A scroll bar takes room from the other direction.
  if (narrow) client.rheight() += bar;
  if (low) client.rwidth() += bar;
  return client.boundedTo(room).expandedTo(QSize(1, 1));
}

void TForm2::applyPreviewSize() {
  if (shownSize_.isEmpty()) return;
  resize(fittedClientSize(shownSize_));
  // Keep the whole window on the available area.
  if (const QScreen* where = screen()) {
    const QRect area = where->availableGeometry();
    const QRect frame = frameGeometry();
    if (!area.contains(frame)) {
      const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
      const int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
      move(x, y);
    }
  }
  repaint();
}

void TForm2::FormShow() { applyPreviewSize(); }

void TForm2::FormActivate() { applyPreviewSize(); }

void TForm2::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FormShow();
}

void TForm2::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    event->accept();
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool TForm2::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  if (event->type() == QEvent::WindowActivate) FormActivate();
  return handled;
}

}  // namespace kadrix
