#include "display/widgets/AccessibleWidgets.h"

// Qt
#include <QAccessible>
#include <QAccessibleWidget>

// Local
#include "display/widgets/StretchImage.h"

namespace kadrix {

namespace {

QAccessibleInterface* accessibleFor(const QString& /*className*/, QObject* object) {
  if (auto* image = dynamic_cast<StretchImage*>(object))
    return new QAccessibleWidget(image, QAccessible::Graphic);
  return nullptr;
}

}  // namespace

void installAccessibleWidgets() {
  static const bool installed = [] {
    QAccessible::installFactory(&accessibleFor);
    return true;
  }();
  (void)installed;
}

}  // namespace kadrix
