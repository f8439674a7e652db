// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PackageFileCommands.h"

// Qt
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

// System
#include <sys/stat.h>

// Standard
#include <utility>

// Local
#include "app/ECommandCancelled.h"
#include "app/PackageView.h"
#include "app/Progress.h"
#include "app/UserFolders.h"
#include "container/EOperationCancelled.h"
#include "container/EWeakKey.h"
#include "platform/Exceptions.h"
#include "platform/FileStream.h"
#include "platform/LocalPath.h"
#include "platform/MemoryStream.h"
#include "platform/Messages.h"
#include "store/PackageDocument.h"
#include "store/PackageFile.h"
#include "store/Salvage.h"

namespace kadrix {

namespace {

bool samePath(const QString& a, const QString& b) {
  if (a.isEmpty() || b.isEmpty()) return false;
  const QFileInfo x(a), y(b);
  if (x.exists() && y.exists()) return x.canonicalFilePath() == y.canonicalFilePath();
  return QDir::cleanPath(x.absoluteFilePath()) == QDir::cleanPath(y.absoluteFilePath());
}

// How many times an open asks for the password before it gives up.
constexpr int kPasswordTries = 3;

// The words for an open that gave no package, from the one table.
QString failureWords(const QString& shown, const PackageDocument::OpenOutcome& outcome) {
  PackageFile::OpenResult result;
  result.outcome = outcome.kind;
  result.detail = outcome.detail;
  return QString::fromStdString(PackageFile::openFailure(shown, result));
}

}  // namespace

PackageFileCommands::PackageFileCommands(PackageView& view, PasswordQuestions& passwords)
    : view_(view), passwords_(passwords) {
  ODlg.filter = QStringLiteral("Plik pakietu (*.PAK)|*.pak|Dowolny plik (*.*)|*.*");
  ODlg.defaultExt = QStringLiteral("*.pak");
  SDlg.filter = QStringLiteral("Plik pakietu (*.pak)|*.pak|Dowolny plik (*.*)|*.*");
}

PackageDocument& PackageFileCommands::document() const { return view_.document(); }

QString PackageFileCommands::defaultPackageFile() const {
  const QString& saved = document().filePath();
  if (!saved.isEmpty()) {
    // A file in a folder this user may not write (an installed sample) is
    // offered under its name in a folder that may be written.
    if (UserFolders::writableFolder(QFileInfo(saved).absolutePath())) return saved;
    return QDir(UserFolders::packageFolder()).filePath(QFileInfo(saved).fileName());
  }
  const QString named =
      QDir(UserFolders::packageFolder()).filePath(document().store().packageName() + QStringLiteral(".pak"));
  // A recovered package is never offered its damaged file.
  if (samePath(named, document().recoveredFrom())) return QString();
  return named;
}

void PackageFileCommands::markSaved(const QString& path) {
  document().markSaved(path);
  if (!path.isEmpty()) {
    UserFolders::rememberPackageFolder(path);
    UserFolders::rememberRecent(path);
  }
}

bool PackageFileCommands::maySetPackageAside() {
  if (!document().isModified()) return true;
  const QString file = fileNamePart(view_.packagePath());
  const QString name = file.isEmpty() ? document().store().packageName() : file;
  const QString question = QString::fromUtf8(Messages::kUnsavedChanges).arg(name);
  switch (view_.dialogs().saveChanges(question)) {
    case SaveChangesAnswer::Save:
      return save(PasswordQuestions::Save::Carried);
    case SaveChangesAnswer::Discard:
      return true;
    case SaveChangesAnswer::Cancel:
      break;
  }
  return false;
}

QString PackageFileCommands::chooseSaveTarget() {
  const QString offered = defaultPackageFile();
  FileDialogSpec& dlg = SDlg;
  dlg.fileName = offered;
  dlg.initialDir = offered.isEmpty() ? UserFolders::packageFolder() : QFileInfo(offered).absolutePath();
  dlg.askBeforeReplacing = false;  // asked below, only for another file
  const QString path = view_.dialogs().saveFile(dlg);
  if (path.isEmpty()) return QString();
  // The package's own file is replaced without a question; another existing
  // file only once the user agrees.
  if (QFileInfo::exists(path) && !samePath(path, document().filePath())) {
    const QString question = QString::fromUtf8(Messages::kReplaceFile).arg(QDir::toNativeSeparators(path));
    if (!view_.dialogs().confirm(question)) return QString();
  }
  return path;
}

// --- New and open ---------------------------------------------------------------

void PackageFileCommands::mnuNowyClick() {
  view_.closePreview();
  if (!maySetPackageAside()) return;
  const QString name = view_.dialogs().inputBox(QString::fromUtf8(Messages::kNewPackageCaption),
                                                QString::fromUtf8(Messages::kNewPackagePrompt), QString());
  if (name.isEmpty()) return;  // cancelled: the package on screen stays as it is
  if (document().protection().isProtected()) view_.wipePictures();
  document().newPackage(name);
  view_.setPackagePath(defaultPackageFile());
  view_.showEmptyPackage();
}

void PackageFileCommands::mnuOpenClick() {
  view_.closePreview();
  if (!maySetPackageAside()) return;
  FileDialogSpec& dlg = ODlg;
  dlg.filterIndex = 1;
  dlg.initialDir = UserFolders::openFolder(view_.appDir());
  const QStringList chosen = view_.dialogs().openFiles(dlg, false);
  // Cancelled: the package in memory stays, unsaved changes included.
  if (chosen.isEmpty()) return;
  openPackageFile(chosen.constFirst());
}

void PackageFileCommands::openRecent(const QString& path) {
  view_.closePreview();
  if (!maySetPackageAside()) return;
  openPackageFile(path);
}

void PackageFileCommands::openNamedPackage(const QString& path) {
  const QString absolute = QFileInfo(path).absoluteFilePath();
  // Raises, naming the file and the cause, when it cannot be opened.
  FileStream(localPath(absolute), FileStream::Mode::Read).close();
  openPackageFile(absolute);
}

void PackageFileCommands::openPackageFile(const QString& path) {
  using Kind = PackageDocument::OpenOutcome::Kind;
  view_.closePreview();
  Dialogs& dialogs = view_.dialogs();
  const QString shown = QDir::toNativeSeparators(path);
  // Every failure below tells the user which file and why, and leaves the
  // package in memory, the caption and the package line as they were.
  struct stat st {};
  const bool exists = ::stat(localPath(path).c_str(), &st) == 0;
  if (!exists || !S_ISREG(st.st_mode)) {
    dialogs.message(
        QString::fromUtf8(Messages::kOpenFailed)
            .arg(shown, QString::fromUtf8(exists ? Messages::kOpenNotAFile : Messages::kOpenNoSuchFile)));
    return;
  }

  // The password typed for this open lives only while it runs; the key
  // stays with the package once it is open.
  passwords_.beginOpen(fileNamePart(path));
  struct Forget {
    PasswordQuestions& passwords;
    ~Forget() { passwords.endOpen(); }
  } forget{passwords_};
  PackageDocument::OpenOutcome outcome;
  std::unique_ptr<Salvage> salvaged;
  for (int attempt = 1;; ++attempt) {
    // One progress for the whole open: the container file read, deciphered
    // and expanded, then the inner package taken apart. Cancel at any point
    // before the package is replaced, in the password dialog too, leaves
    // everything as it was.
    std::unique_ptr<Progress> progress =
        dialogs.beginProgress(QString::fromUtf8(Messages::kOpening), 0, true);
    try {
      outcome = document().open(
          path, [this](TQuavStreams::KeyMode mode) { return passwords_.askKey(mode); }, toldTo(*progress));
    } catch (const EStreamError& e) {
      // The kind's own words name the file and the system's reason.
      progress.reset();
      dialogs.message(QString::fromUtf8(e.what()));
      return;
    }
    if (outcome.kind != Kind::Refused || !outcome.keyAsked) break;
    // A wrong password and damage look alike to the container. A picture
    // proved intact under the password proves the password right and the
    // file damaged; otherwise the password is asked for again, a few times,
    // before the file is taken for damaged.
    salvaged = salvage(path, progress.get());
    if ((salvaged && salvaged->recoveredCount() > 0) || attempt == kPasswordTries) break;
    passwords_.refused();
  }
  const QString failure = failureWords(shown, outcome);
  switch (outcome.kind) {
    case Kind::Opened:
      break;
    case Kind::Cancelled:  // the user stopped it; nothing has changed
      return;
    case Kind::Refused:
      if (!salvaged) salvaged = salvage(path);
      if (!offerRecovery(path, failure, std::move(salvaged))) {
        dialogs.message(QString::fromUtf8(Messages::kBadPasswordOrDamaged));
      }
      return;
    case Kind::Damaged:
    case Kind::CutShort:
      if (!offerRecovery(path, failure, salvage(path))) dialogs.message(failure);
      return;
    case Kind::NoPackage:
      dialogs.message(failure);
      return;
  }
  view_.setPackagePath(path);
  markSaved(path);
  view_.showOpenedPackage();
}

std::unique_ptr<Salvage> PackageFileCommands::salvage(const QString& path, Progress* progress) {
  MemoryStream file;
  {
    FileStream in(localPath(path), FileStream::Mode::Read);
    file.readFrom(in, in.size());
  }
  // The password typed for this open; asked for only when the open stopped
  // before it asked (a sealed file cut short).
  const auto askKey = [this](TQuavStreams::KeyMode mode) -> SecretBytes {
    if (!passwords_.asked()) {
      QGuiApplication::restoreOverrideCursor();  // the dialog shows the usual pointer
      struct Wait {
        ~Wait() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
      } wait;
      try {
        passwords_.askKey(mode);
      } catch (const EOperationCancelled&) {
        return SecretBytes();  // no password: nothing can be proved intact
      }
    }
    return passwords_.typedKey(mode);
  };
  std::unique_ptr<Salvage> salvaged;
  {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
      ~Restore() { QGuiApplication::restoreOverrideCursor(); }
    } restore;
    // A sealed key derived again shows the open's busy progress, whose
    // Anuluj gives the open up.
    const ProgressHook told = progress != nullptr ? toldTo(*progress) : ProgressHook();
    try {
      salvaged = std::make_unique<Salvage>(std::move(file), askKey, Salvage::kMaxOutput,
                                           progress != nullptr ? &told : nullptr);
    } catch (const EKeyWithoutBytes&) {
      return nullptr;  // an empty password deciphers nothing
    }
  }
  return salvaged;
}

bool PackageFileCommands::offerRecovery(const QString& path, const QString& failure,
                                        std::unique_ptr<Salvage> salvaged) {
  // Nothing proved intact: nothing to offer (a wrong password ends here).
  if (!salvaged || salvaged->recoveredCount() == 0) return false;
  Dialogs& dialogs = view_.dialogs();
  if (!dialogs.offerRecovery(QString::fromUtf8(Messages::kOfferRecovery).arg(failure))) return true;

  // Saved again, the pictures keep the protection the file had.
  PackageDocument::Protection kept;
  if (salvaged->encrypted() || salvaged->sealed()) {
    kept.mode = salvaged->sealed() ? PackageDocument::Protection::Mode::Sealed
                                   : PackageDocument::Protection::Mode::Compatible;
    kept.key = passwords_.typedKey(salvaged->sealed() ? TQuavStreams::KeyMode::Sealed
                                                      : TQuavStreams::KeyMode::Encrypted);
  }
  document().adoptRecovered(*salvaged, path, std::move(kept));
  view_.setPackagePath(document().store().packageName());
  view_.showOpenedPackage();
  dialogs.message(
      QString::fromUtf8(Messages::kRecoveredOf)
          .arg(QString::number(salvaged->recoveredCount()), QString::number(salvaged->knownCount())));
  return true;
}

// --- Save ------------------------------------------------------------------------

bool PackageFileCommands::savePackage(const QString& path, PackageDocument::Protection protection) {
  using Kind = PackageDocument::SaveOutcome::Kind;
  std::unique_ptr<Progress> progress =
      view_.dialogs().beginProgress(QString::fromUtf8(Messages::kSaving), 0, true);
  switch (document().save(path, std::move(protection), toldTo(*progress)).kind) {
    case Kind::Saved:
      return true;
    case Kind::WeakKey:
      // Nothing was written: the target is untouched, the package whole.
      progress.reset();
      view_.dialogs().message(QString::fromUtf8(Messages::kRefusedKey));
      return false;
    case Kind::EmptyKey:
      progress.reset();
      view_.dialogs().message(QString::fromUtf8(Messages::kEmptyStrongPassword));
      return false;
    case Kind::Cancelled:
      // Stopped by the user (or the program's end): the target is untouched.
      throw ECommandCancelled();
  }
  return false;
}

bool PackageFileCommands::save(PasswordQuestions::Save how) {
  if (document().store().count() == 0) return false;
  // Refused or cancelled: nothing written, the package's protection as it was.
  std::optional<PackageDocument::Protection> next = passwords_.askProtection(how);
  if (!next) return false;
  const QString path = chooseSaveTarget();
  if (path.isEmpty()) return false;
  struct Refresh {
    PackageView& view;
    ~Refresh() { view.refreshDetails(); }
  } refresh{view_};
  if (!savePackage(path, std::move(*next))) return false;
  // The caption names the file, and its protection, only once it holds the
  // package.
  view_.setPackagePath(path);
  markSaved(path);
  return true;
}

}  // namespace kadrix
