// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PackageCommands.h"

// Qt
#include <QFileInfo>
#include <QObject>

// Local
#include "app/PackageView.h"
#include "app/UserFolders.h"
#include "platform/ProcessGuard.h"
#include "store/PackageDocument.h"

namespace kadrix {

// The members are built in their declaration order, not this list's: clipboard_ and passwords_
// come first, so the objects handed them get built ones.
PackageCommands::PackageCommands(PackageView& view)
    : view_(view),
      passwords_(view),
      file_(view, passwords_),
      pictures_(view, clipboard_, [this] { guardProcess(); }),
      exports_(view),
      lock_(view, clipboard_) {
  // The caption shows how the package is protected, after the file.
  PackageDocument& document = view_.document();
  // The connection is kept so the destructor can cut it; its context is the document, so otherwise
  // the lambda could outlive this.
  protectionShown_ = QObject::connect(&document, &PackageDocument::protectionChanged, &document, [this] {
    view_.setProtectionShown(PasswordQuestions::modeWords(view_.document().protection().mode));
    guardProcess();
  });
}

PackageCommands::~PackageCommands() { QObject::disconnect(protectionShown_); }

void PackageCommands::guardProcess() {
  // E.g., a protected package, or a copied secret picture, makes the process not dumpable.
  setProcessDumpable(!view_.document().protection().isProtected() && !clipboard_.holdsSecret());
}

void PackageCommands::dropFiles(const QStringList& paths) {
  // E.g. "a.PAK" alone opens; "a.pak" with "b.jpg", or "x.jpg" alone, goes to the pictures.
  const bool onePackage =
      paths.size() == 1 &&
      QFileInfo(paths.constFirst()).suffix().compare(QStringLiteral("pak"), Qt::CaseInsensitive) == 0;
  if (onePackage) {
    // When the open package may not be set aside, the drop does nothing.
    if (file_.maySetPackageAside()) file_.openPackageFile(paths.constFirst());
    return;
  }
  pictures_.addPictureFiles(paths);
}

QStringList PackageCommands::recentPackages() { return UserFolders::recentPackages(); }

}  // namespace kadrix
