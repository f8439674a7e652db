#include "display/widgets/Look.h"

// Qt
#include <QStringList>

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
    QFont::insertSubstitutions(QString::fromLatin1(kFontFamily),
                               {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
                                QStringLiteral("Nimbus Sans"), QStringLiteral("Arial"),
                                QStringLiteral("DejaVu Sans")});
    return true;
  }();
  (void)installed;
}

}  // namespace kadrix::look
