#include "display/widgets/Look.h"

// Qt
#include <QMenu>
#include <QPalette>
#include <QStringList>
#include <QWidget>

namespace kadrix::look {

QFont windowFont(int pixelHeight, bool bold) {
  QFont font(QString::fromLatin1(kFontFamily));
  font.setPixelSize(pixelHeight);
  font.setBold(bold);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

void installFontSubstitutes() {
  static const bool installed = [] {
    QFont::insertSubstitutions(
        QString::fromLatin1(kFontFamily),
        {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
         QStringLiteral("Nimbus Sans"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    return true;
  }();
  (void)installed;
}

void sharePopupMenu(QWidget* window, QMenu* popupMenu) {
  if (!popupMenu) return;
  window->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(window, &QWidget::customContextMenuRequested, popupMenu,
                   [window, popupMenu](const QPoint& pos) { popupMenu->popup(window->mapToGlobal(pos)); });
}

void styleDialogWindow(QWidget* window, int fontPixels, QMenu* popupMenu) {
  window->setFont(windowFont(fontPixels, true));
  QPalette pal = window->palette();
  pal.setColor(QPalette::Window, kButtonFace);
  window->setPalette(pal);
  window->setAutoFillBackground(true);
  sharePopupMenu(window, popupMenu);
}

}  // namespace kadrix::look
