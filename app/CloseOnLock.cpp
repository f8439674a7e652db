// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CloseOnLock.h"

// Qt
#include <QSettings>

// Local
#include "app/PackageView.h"
#include "app/PictureClipboard.h"
#include "platform/Messages.h"
#include "store/PackageDocument.h"
#include "store/PictureImport.h"

namespace kadrix {

void CloseOnLock::sessionLocked() {
  PackageDocument& document = view_.document();
  if (!document.protection().isProtected() || !document.hasPackage()) return;
  const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kadrix"),
                           QStringLiteral("Kadrix"));
  if (!settings.value(QString::fromLatin1(kCloseOnLockKey), true).toBool()) return;
  const QString file = fileNamePart(view_.packagePath());
  const QString name = file.isEmpty() ? document.store().packageName() : file;
  if (document.isModified()) {
    view_.showNotice(QString::fromUtf8(Messages::kKeptOnLock).arg(name));
    return;
  }
  view_.closePreview();
  // A copy of one of its pictures goes too, from the desktop's clipboard.
  if (clipboard_.holdsSecret()) clipboard_.release();
  view_.wipePictures();
  document.close();  // wiped: the store is sensitive while the package is protected
  view_.setPackagePath(QString());
  view_.showNoPackage();
  view_.showNotice(QString::fromUtf8(Messages::kClosedOnLock).arg(name));
}

}  // namespace kadrix
