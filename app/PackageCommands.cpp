// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PackageCommands.h"

// Qt
#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSettings>
#include <QStandardPaths>

// Local
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <numeric>

#include "app/Dialogs.h"
#include "app/ECommandCancelled.h"
#include "app/PackageUndo.h"
#include "app/PackageView.h"
#include "app/TFHaslo.h"
#include "container/EOperationCancelled.h"
#include "container/EWeakKey.h"
#include "display/widgets/ThumbnailStrip.h"
#include "platform/Exceptions.h"
#include "platform/FileStream.h"
#include "platform/LocalPath.h"
#include "platform/MemoryStream.h"
#include "platform/ProcessGuard.h"
#include "platform/Win1250.h"
#include "store/CompatiblePassword.h"
#include "store/PackageFile.h"
#include "store/PackageStore.h"
#include "store/PictureOrder.h"
#include "store/Salvage.h"

namespace kadrix {

namespace {

constexpr const char* kLastFolderKey = "LastPackageFolder";
constexpr const char* kPictureFolderKey = "LastPictureFolder";
constexpr const char* kExportFolderKey = "LastExportFolder";
constexpr const char* kRecentKey = "RecentPackages";

// The name of a change to undo, as many pictures as it touched.
QString stepName(const char* one, const char* several, size_t pictures) {
  return QString::fromUtf8(pictures == 1 ? one : several);
}

QSettings userSettings() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kadrix"),
                   QStringLiteral("Kadrix"));
}

bool samePath(const QString& a, const QString& b) {
  if (a.isEmpty() || b.isEmpty()) return false;
  const QFileInfo x(a), y(b);
  if (x.exists() && y.exists()) return x.canonicalFilePath() == y.canonicalFilePath();
  return QDir::cleanPath(x.absoluteFilePath()) == QDir::cleanPath(y.absoluteFilePath());
}

// Tells progress how far the container's work has come; false once the user
// cancelled, or once the program is ending (the container then stops, and
// the command ends without touching the package again).
ProgressHook toldTo(Progress& progress) {
  return [&progress](int64_t done, int64_t total) {
    try {
      // A total of 0 (a sealed key being derived) shows a busy progress.
      progress.setMaximum(total);
      progress.setValue(done);
      return !progress.wasCancelled();
    } catch (const ECommandCancelled&) {
      return false;
    }
  };
}

// Overwrites what a password's text held, then empties it. The text must be
// its buffer's one owner (the dialog's field emptied first).
void wipeText(QString& text) {
  text.fill(QChar(0));
  text.clear();
}

// The words the caption shows for a protection mode.
QString protectionWords(PackageCommands::PackageProtection::Mode mode) {
  using Mode = PackageCommands::PackageProtection::Mode;
  switch (mode) {
    case Mode::Plain:
      break;
    case Mode::Compatible:
      return QString::fromUtf8(Messages::kModeCompatible);
    case Mode::Sealed:
      return QString::fromUtf8(Messages::kModeSealed);
  }
  return QString();
}

// How many times an open asks for the password before it gives up.
constexpr int kPasswordTries = 3;

// While it lives, the container tells progress how its work goes.
class ContainerProgress {
 public:
  ContainerProgress(TQuavStreams& container, Progress& progress) : container_(container) {
    container_.SetOnProgress(toldTo(progress));
  }
  ~ContainerProgress() { container_.SetOnProgress(nullptr); }
  ContainerProgress(const ContainerProgress&) = delete;
  ContainerProgress& operator=(const ContainerProgress&) = delete;

 private:
  TQuavStreams& container_;
};

}  // namespace

QStringList PackageCommands::inReadingOrder(QStringList paths) {
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(paths.begin(), paths.end(), [&](const QString& a, const QString& b) {
    const int order = collator.compare(a, b);
    return order != 0 ? order < 0 : a < b;
  });
  return paths;
}

PackageCommands::PackageCommands(PackageView& view) : view_(view) {
  // JPEG and BMP together first, so BMP files show without typing their
  // names; the JPEG entry as it always was, and BMP alone.
  OPDlg.filter = QStringLiteral(
      "Plik graficzny .JPG lub .BMP|*.jpg;*.jpeg;*.jpe;*.bmp|Plik graficzny .JPG|*.jpg;*.jpeg;|"
      "Plik graficzny .BMP|*.bmp");
  OPDlg.picturePreview = true;
  ODlg.filter = QStringLiteral("Plik pakietu (*.PAK)|*.pak|Dowolny plik (*.*)|*.*");
  ODlg.defaultExt = QStringLiteral("*.pak");
  SPDlg.filter = QStringLiteral("Plik Jpeg  (*.JPG lub *.JPEG)|*.jpg;*.jpeg");
  SDlg.filter = QStringLiteral("Plik pakietu (*.pak)|*.pak|Dowolny plik (*.*)|*.*");
  QuavS1.SetCompressed(false);
  QuavS1.SetEncrypted(false);
  QuavS1.SetOnAskForKey([this](TQuavStreams& sender) { return QuavS1AskForKey(sender); });
  QuavS1.SetOnCorrupt([this](TQuavStreams& sender) { QuavS1Corrupt(sender); });
}

PackageStore& PackageCommands::store() const { return view_.store(); }

bool PackageCommands::selectionValid() const {
  const int32_t index = view_.CurrentIndex();
  return store().picture(index) != nullptr;
}

void PackageCommands::refresh() {
  // A strip starting before picture 1 (nothing shown yet) or past the last
  // picture (a package made since, or its page emptied by a delete) would
  // show no picture, or read the template slot: it starts at the last page
  // instead.
  int32_t first = view_.FirstShown();
  const int32_t count = store().count();
  if (first < 1 || first > count) first = std::max(1, count - ThumbnailStrip::kCells + 1);
  view_.refreshStrip(first);
}

bool PackageCommands::writableFolder(const QString& folder) {
  if (folder.isEmpty()) return false;
  const QFileInfo info(folder);
  return info.isDir() && ::access(localPath(info.absoluteFilePath()).c_str(), W_OK | X_OK) == 0;
}

namespace {

// The folder remembered under key while it may be written, else the first of
// locations that may, else the home folder.
QString folderFor(const char* key, std::initializer_list<QStandardPaths::StandardLocation> locations) {
  const QString last = userSettings().value(QString::fromLatin1(key)).toString();
  if (PackageCommands::writableFolder(last)) return last;
  for (const auto location : locations) {
    const QString folder = QStandardPaths::writableLocation(location);
    if (PackageCommands::writableFolder(folder)) return folder;
  }
  return QDir::homePath();
}

void rememberFolderOf(const char* key, const QString& file) {
  userSettings().setValue(QString::fromLatin1(key), QFileInfo(file).absolutePath());
}

}  // namespace

QString PackageCommands::packageFolder() {
  return folderFor(kLastFolderKey, {QStandardPaths::PicturesLocation, QStandardPaths::DocumentsLocation});
}

QString PackageCommands::openFolder(const QString& appDir) {
  // Reading needs no write access: a samples folder opened from stays.
  const QString last = userSettings().value(QString::fromLatin1(kLastFolderKey)).toString();
  if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
  const QString samples = samplesFolder(appDir);
  return samples.isEmpty() ? packageFolder() : samples;
}

QString PackageCommands::pictureFolder() {
  const QString last = userSettings().value(QString::fromLatin1(kPictureFolderKey)).toString();
  if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  return !pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

QString PackageCommands::exportFolder() {
  return folderFor(kExportFolderKey, {QStandardPaths::PicturesLocation, QStandardPaths::DocumentsLocation});
}

QStringList PackageCommands::recentPackages() {
  QSettings settings = userSettings();
  const QStringList stored = settings.value(QString::fromLatin1(kRecentKey)).toStringList();
  QStringList kept;
  for (const QString& path : stored) {
    if (QFileInfo(path).isFile() && !kept.contains(path) && kept.size() < kRecentCount) kept << path;
  }
  if (kept != stored) settings.setValue(QString::fromLatin1(kRecentKey), kept);
  return kept;
}

void PackageCommands::rememberRecent(const QString& path) {
  const QString absolute = QFileInfo(path).absoluteFilePath();
  QStringList list = recentPackages();
  list.removeAll(absolute);
  list.prepend(absolute);
  while (list.size() > kRecentCount) list.removeLast();
  userSettings().setValue(QString::fromLatin1(kRecentKey), list);
}

void PackageCommands::openRecent(const QString& path) {
  view_.closePreview();
  if (!maySetPackageAside()) return;
  openPackageFile(path);
}

QString PackageCommands::defaultPackageFile() const {
  if (!savedPath_.isEmpty()) {
    // A file in a folder this user may not write (an installed sample) is
    // offered under its name in a folder that may be written.
    if (writableFolder(QFileInfo(savedPath_).absolutePath())) return savedPath_;
    return QDir(packageFolder()).filePath(QFileInfo(savedPath_).fileName());
  }
  const QString named = QDir(packageFolder()).filePath(store().packageName() + QStringLiteral(".pak"));
  // A recovered package is never offered its damaged file.
  if (samePath(named, recoveredFrom_)) return QString();
  return named;
}

bool PackageCommands::modified() const {
  return store().count() > 0 && store().generation() != savedGeneration_;
}

void PackageCommands::markSaved(const QString& path) {
  savedGeneration_ = store().generation();
  recordedGeneration_ = savedGeneration_;
  undoStack.setClean();
  savedPath_ = path;
  recoveredFrom_.clear();
  if (!path.isEmpty()) {
    rememberFolderOf(kLastFolderKey, path);
    rememberRecent(path);
  }
}

bool PackageCommands::maySetPackageAside() {
  if (!modified()) return true;
  const QString name =
      fileNamePart(view_.packagePath()).isEmpty() ? store().packageName() : fileNamePart(view_.packagePath());
  const QString question = QString::fromUtf8(Messages::kUnsavedChanges).arg(name);
  switch (view_.dialogs().saveChanges(question)) {
    case SaveChangesAnswer::Save:
      return savePlain();
    case SaveChangesAnswer::Discard:
      return true;
    case SaveChangesAnswer::Cancel:
      break;
  }
  return false;
}

QString PackageCommands::chooseSaveTarget() {
  const QString offered = defaultPackageFile();
  FileDialogSpec& dlg = SDlg;
  dlg.fileName = offered;
  dlg.initialDir = offered.isEmpty() ? packageFolder() : QFileInfo(offered).absolutePath();
  dlg.askBeforeReplacing = false;  // asked below, only for another file
  const QString path = view_.dialogs().saveFile(dlg);
  if (path.isEmpty()) return QString();
  // The package's own file is replaced without a question; another existing
  // file only once the user agrees.
  if (QFileInfo::exists(path) && !samePath(path, savedPath_)) {
    const QString question = QString::fromUtf8(Messages::kReplaceFile).arg(QDir::toNativeSeparators(path));
    if (!view_.dialogs().confirm(question)) return QString();
  }
  return path;
}

void PackageCommands::setPackagePath(const QString& path) { view_.setPackagePath(path); }

QString PackageCommands::samplesFolder(const QString& appDir) {
  // Beside the program in a build, under share/ when installed.
  const QDir dir(appDir);
  const QString beside = dir.filePath(QString::fromLatin1(kSamplesFolder));
  const QString installed =
      dir.filePath(QStringLiteral("../share/kadrix/") + QString::fromLatin1(kSamplesFolder));
  for (const QString& candidate : {beside, installed}) {
    if (QFileInfo(candidate).isDir()) return QDir::cleanPath(candidate);
  }
  return QString();
}

QString PackageCommands::refusedPictureText(const QString& path) {
  return QDir::toNativeSeparators(path) + QLatin1Char('\n') + QString::fromUtf8(kUnsupportedPictureText);
}

// --- Pakiet -------------------------------------------------------------------

void PackageCommands::mnuNowyClick() {
  view_.closePreview();
  if (!maySetPackageAside()) return;
  PackageStore& s = store();
  QString name = view_.dialogs().inputBox(QString::fromUtf8(Messages::kNewPackageCaption),
                                          QString::fromUtf8(Messages::kNewPackagePrompt), QString());
  if (name.isEmpty()) return;  // cancelled: the package on screen stays as it is
  if (protection_.isProtected()) view_.wipePictures();
  s.newPackage(name);
  setProtection(PackageProtection{});  // whatever was open before
  forgetUndo();
  savedPath_.clear();
  recoveredFrom_.clear();
  setPackagePath(defaultPackageFile());
  markSaved(QString());
  view_.showEmptyPackage();
}

void PackageCommands::mnuOpenClick() {
  view_.closePreview();
  if (!maySetPackageAside()) return;
  FileDialogSpec& dlg = ODlg;
  dlg.filterIndex = 1;
  dlg.initialDir = openFolder(view_.appDir());
  const QStringList chosen = view_.dialogs().openFiles(dlg, false);
  // Cancelled: the package in memory stays, unsaved changes included.
  if (chosen.isEmpty()) return;
  openPackageFile(chosen.constFirst());
}

void PackageCommands::openPackageFile(const QString& path) {
  view_.closePreview();
  Dialogs& dialogs = view_.dialogs();
  const QString shown = QDir::toNativeSeparators(path);
  // Every failure below tells the user which file and why, and leaves the
  // package in memory, the caption and the package line as they were.
  auto refuse = [&](const char* why) {
    dialogs.message(QString::fromUtf8(Messages::kOpenFailed).arg(shown, QString::fromUtf8(why)));
  };
  struct stat st {};
  const bool exists = ::stat(localPath(path).c_str(), &st) == 0;
  if (!exists || !S_ISREG(st.st_mode)) {
    refuse(exists ? Messages::kOpenNotAFile : Messages::kOpenNoSuchFile);
    return;
  }

  // The password typed for this open lives only while it runs; the key
  // stays with the package once it is open.
  openingName_ = fileNamePart(path);
  retryingPassword_ = false;
  struct Forget {
    PackageCommands& commands;
    ~Forget() {
      commands.openPassword_.reset();
      commands.view_.forgetTypedPassword();
    }
  } forget{*this};
  using Outcome = PackageFile::OpenResult::Outcome;
  PackageFile::OpenResult result;
  std::unique_ptr<Salvage> salvaged;
  for (int attempt = 1;; ++attempt) {
    // One progress for the whole open: the container file read, deciphered
    // and expanded, then the inner package taken apart by the store. Cancel
    // at any point before the package is replaced, in the password dialog
    // too, leaves everything as it was.
    std::unique_ptr<Progress> progress = dialogs.beginProgress(QString::fromUtf8(kOpeningText), 0, true);
    keyAsked_ = false;
    try {
      // The container's "damaged" waits: the offer to recover may say it.
      holdCorrupt_ = true;
      struct Release {
        bool& hold;
        ~Release() { hold = false; }
      } release{holdCorrupt_};
      const ContainerProgress told(QuavS1, *progress);
      result = PackageFile::tryOpen(QuavS1, path, store());
    } catch (const EStreamError& e) {
      // The kind's own words name the file and the system's reason.
      progress.reset();
      dialogs.message(QString::fromUtf8(e.what()));
      return;
    }
    if (result.outcome != Outcome::Refused || !keyAsked_) break;
    // A wrong password and damage look alike to the container. A picture
    // proved intact under the password proves the password right and the
    // file damaged; otherwise the password is asked for again, a few times,
    // before the file is taken for damaged.
    salvaged = salvage(path, progress.get());
    if ((salvaged && salvaged->recoveredCount() > 0) || attempt == kPasswordTries) break;
    retryingPassword_ = true;
  }
  const QString failure = QString::fromStdString(PackageFile::openFailure(shown, result));
  switch (result.outcome) {
    case Outcome::Opened:
      break;
    case Outcome::Cancelled:  // the user stopped it; nothing has changed
      return;
    case Outcome::Refused:
      if (!salvaged) salvaged = salvage(path);
      if (!offerRecovery(path, failure, std::move(salvaged))) QuavS1Corrupt(QuavS1);
      return;
    case Outcome::Damaged:
    case Outcome::CutShort:
      if (!offerRecovery(path, failure, salvage(path))) dialogs.message(failure);
      return;
    case Outcome::NoPackage:
      dialogs.message(failure);
      return;
  }
  // The package keeps the protection it was read with; the container keeps
  // no key.
  PackageProtection read;
  if (QuavS1.Sealed() || QuavS1.Encrypted()) {
    read.mode = QuavS1.Sealed() ? PackageProtection::Mode::Sealed : PackageProtection::Mode::Compatible;
    read.key = QuavS1.Key().copy();
  }
  QuavS1.SetKey(SecretBytes());
  QuavS1.SetEncrypted(false);
  QuavS1.SetSealed(false);
  forgetUndo();
  setPackagePath(path);
  setProtection(std::move(read));
  markSaved(path);
  view_.showOpenedPackage();
}

void PackageCommands::openNamedPackage(const QString& path) {
  const QString absolute = QFileInfo(path).absoluteFilePath();
  // Raises, naming the file and the cause, when it cannot be opened.
  FileStream(localPath(absolute), FileStream::Mode::Read).close();
  openPackageFile(absolute);
}

std::unique_ptr<Salvage> PackageCommands::salvage(const QString& path, Progress* progress) {
  MemoryStream file;
  {
    FileStream in(localPath(path), FileStream::Mode::Read);
    file.readFrom(in, in.size());
  }
  // The password typed for this open; asked for only when the open stopped
  // before it asked (a sealed file cut short).
  const auto askKey = [this](TQuavStreams::KeyMode mode) -> SecretBytes {
    if (!keyAsked_) {
      QGuiApplication::restoreOverrideCursor();  // the dialog shows the usual pointer
      struct Wait {
        ~Wait() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
      } wait;
      try {
        QuavS1AskForKey(QuavS1);
      } catch (const EOperationCancelled&) {
        return SecretBytes();  // no password: nothing can be proved intact
      }
    }
    keyAsked_ = true;
    return passwordKey(openPassword_.view(), mode);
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

bool PackageCommands::offerRecovery(const QString& path, const QString& failure,
                                    std::unique_ptr<Salvage> salvaged) {
  // Nothing proved intact: nothing to offer (a wrong password ends here).
  if (!salvaged || salvaged->recoveredCount() == 0) return false;
  Dialogs& dialogs = view_.dialogs();
  if (!dialogs.offerRecovery(QString::fromUtf8(Messages::kOfferRecovery).arg(failure))) return true;

  MemoryStream inner;
  salvaged->recoveredPackage(inner);
  store().ChargerUnPaquet(std::move(inner), path);
  forgetUndo();
  // Saved again, the pictures keep the protection the file had.
  QuavS1.SetCompressed(salvaged->compressed());
  PackageProtection kept;
  if (salvaged->encrypted() || salvaged->sealed()) {
    kept.mode = salvaged->sealed() ? PackageProtection::Mode::Sealed : PackageProtection::Mode::Compatible;
    kept.key = passwordKey(openPassword_.view(), salvaged->sealed() ? TQuavStreams::KeyMode::Sealed
                                                                    : TQuavStreams::KeyMode::Encrypted);
  }
  setProtection(std::move(kept));
  // A new package, not the file: nothing saved yet, and no file to save to.
  savedPath_.clear();
  recoveredFrom_ = path;
  setPackagePath(store().packageName());
  view_.showOpenedPackage();
  dialogs.message(
      QString::fromUtf8(Messages::kRecoveredOf)
          .arg(QString::number(salvaged->recoveredCount()), QString::number(salvaged->knownCount())));
  return true;
}

SecretBytes PackageCommands::QuavS1AskForKey(TQuavStreams& Sender) {
  keyAsked_ = true;
  const char* prompt = retryingPassword_ ? Messages::kWrongPasswordForPackage : Messages::kPasswordForPackage;
  const int answer = view_.dialogs().password(QString::fromUtf8(prompt).arg(openingName_));
  QString typed = view_.typedPassword();
  view_.forgetTypedPassword();
  // Cancel stops the open; nothing is tried.
  if (answer != TFHaslo::kResultOK) {
    wipeText(typed);
    throw EOperationCancelled();
  }
  openPassword_ = passwordKey(typed, TQuavStreams::KeyMode::Sealed);  // its UTF-8 bytes
  wipeText(typed);
  return passwordKey(openPassword_.view(), Sender.KeyAskedFor());
}

void PackageCommands::setProtection(PackageProtection next) {
  protection_ = std::move(next);
  store().setSensitive(protection_.isProtected());
  view_.setProtectionShown(protectionWords(protection_.mode));
  guardProcess();
}

void PackageCommands::sessionLocked() {
  if (!protection_.isProtected() || !store().hasPackage()) return;
  if (!userSettings().value(QString::fromLatin1(kCloseOnLockKey), true).toBool()) return;
  const QString name =
      fileNamePart(view_.packagePath()).isEmpty() ? store().packageName() : fileNamePart(view_.packagePath());
  if (modified()) {
    view_.showNotice(QString::fromUtf8(Messages::kKeptOnLock).arg(name));
    return;
  }
  view_.closePreview();
  // A copy of one of its pictures goes too, from the desktop's clipboard.
  if (clipboard_.holdsSecret()) clipboard_.release();
  view_.wipePictures();
  store().closePackage();  // wiped: the store is sensitive while the package is protected
  setProtection(PackageProtection{});
  savedPath_.clear();
  recoveredFrom_.clear();
  setPackagePath(QString());
  markSaved(QString());
  view_.showNoPackage();
  view_.showNotice(QString::fromUtf8(Messages::kClosedOnLock).arg(name));
}

void PackageCommands::guardProcess() {
  // No core file and no tracing by other users while a protected package,
  // or a copy of one of its pictures, is in memory.
  setProcessDumpable(!protection_.isProtected() && !clipboard_.holdsSecret());
}

bool PackageCommands::packageOpen() {
  if (!store().packageName().isEmpty()) return true;
  view_.dialogs().message(QString::fromUtf8(kNoPackageText));
  return false;
}

void PackageCommands::QuavS1Corrupt(TQuavStreams&) {
  if (holdCorrupt_) return;  // the open tells it, or offers recovery instead
  view_.dialogs().message(QString::fromUtf8(kCorruptText));
}

bool PackageCommands::refusedAsDamaged(const char* text) {
  const int32_t index = view_.CurrentIndex();
  const TImageRecord* record = store().picture(index);
  if (record == nullptr || !view_.pictureDamaged(index)) return false;
  view_.dialogs().message(QString::fromUtf8(text).arg(QString::number(index), record->nameText()));
  return true;
}

bool PackageCommands::savePackage(const QString& path) {
  std::unique_ptr<Progress> progress = view_.dialogs().beginProgress(QString::fromUtf8(kSavingText), 0, true);
  try {
    const ContainerProgress told(QuavS1, *progress);
    PackageFile::save(QuavS1, path, store());
  } catch (const EWeakKey&) {
    // Nothing was written: the target is untouched, the package whole.
    progress.reset();
    view_.dialogs().message(QString::fromUtf8(Messages::kRefusedKey));
    return false;
  } catch (const EKeyWithoutBytes&) {
    // A sealed save under an empty password field (a package opened sealed,
    // its field emptied since): nothing was written.
    progress.reset();
    view_.dialogs().message(QString::fromUtf8(Messages::kEmptyStrongPassword));
    return false;
  } catch (const EOperationCancelled&) {
    // Stopped by the user (or the program's end): the target is untouched.
    throw ECommandCancelled();
  }
  return true;
}

void PackageCommands::mnuZapisJawnyClick() { save(Protection::Plain); }

void PackageCommands::mnuZapisTajnyClick() { save(Protection::Compatible); }

void PackageCommands::mnuZapisSilnyClick() { save(Protection::Sealed); }

bool PackageCommands::savePlain() { return save(Protection::Carried); }

std::optional<PackageCommands::PackageProtection> PackageCommands::askProtection(Protection protection) {
  using Mode = PackageProtection::Mode;
  Dialogs& dialogs = view_.dialogs();
  const auto carried = [this] { return PackageProtection{protection_.mode, protection_.key.copy()}; };
  switch (protection) {
    case Protection::Carried:
      return carried();
    case Protection::Plain: {
      if (!protection_.isProtected()) return PackageProtection{};
      const QString name = fileNamePart(view_.packagePath());
      switch (dialogs.keepProtection(QString::fromUtf8(Messages::kKeepProtectionQuestion)
                                         .arg(name, protectionWords(protection_.mode)))) {
        case ProtectionAnswer::Keep:
          return carried();
        case ProtectionAnswer::Remove:
          return PackageProtection{};
        case ProtectionAnswer::Cancel:
          break;
      }
      return std::nullopt;
    }
    case Protection::Compatible:
    case Protection::Sealed:
      break;
  }
  // A new password, asked twice: one typo would lock the package for good.
  // Cancel at either question ends the command with nothing changed.
  const auto typed = [this](int answer, QString& text) {
    text = view_.typedPassword();
    view_.forgetTypedPassword();
    return answer == TFHaslo::kResultOK;
  };
  QString first, second;
  struct Wipe {
    QString& a;
    QString& b;
    ~Wipe() {
      wipeText(a);
      wipeText(b);
    }
  } wipe{first, second};
  if (!typed(dialogs.password(QString::fromUtf8(Messages::kNewPasswordPrompt)), first)) return std::nullopt;
  if (first.isEmpty()) {
    dialogs.message(QString::fromUtf8(kEmptyStrongPasswordText));
    return std::nullopt;
  }
  if (!typed(dialogs.repeatPassword(), second)) return std::nullopt;
  if (second != first) {
    dialogs.message(QString::fromUtf8(kPasswordsDifferText));
    return std::nullopt;
  }
  if (protection == Protection::Compatible) {
    // A password that mode would weaken is refused before anything is written.
    const CompatiblePasswordFault fault = CheckCompatiblePassword(first);
    if (fault != CompatiblePasswordFault::None) {
      dialogs.message(CompatiblePasswordMessage(fault));
      return std::nullopt;
    }
    return PackageProtection{Mode::Compatible, passwordKey(first, TQuavStreams::KeyMode::Encrypted)};
  }
  return PackageProtection{Mode::Sealed, passwordKey(first, TQuavStreams::KeyMode::Sealed)};
}

bool PackageCommands::save(Protection protection) {
  if (store().count() == 0) return false;
  // Refused or cancelled: nothing written, the package's protection as it was.
  std::optional<PackageProtection> next = askProtection(protection);
  if (!next) return false;
  const QString path = chooseSaveTarget();
  if (path.isEmpty()) return false;
  // The container carries the protection for this save only: however the
  // save ends, it holds no entry, no marks and no key afterwards.
  struct Finish {
    PackageCommands& commands;
    ~Finish() {
      commands.QuavS1.ClearStreams();
      commands.QuavS1.SetEncrypted(false);
      commands.QuavS1.SetSealed(false);
      commands.QuavS1.SetKey(SecretBytes());
      commands.view_.refreshDetails();
    }
  } finish{*this};
  QuavS1.SetEncrypted(next->mode == PackageProtection::Mode::Compatible);
  QuavS1.SetSealed(next->mode == PackageProtection::Mode::Sealed);
  QuavS1.SetKey(next->key.copy());
  if (!savePackage(path)) return false;
  // The caption names the file, and its protection, only once it holds the
  // package.
  setPackagePath(path);
  setProtection(std::move(*next));
  markSaved(path);
  return true;
}

// --- Obraz --------------------------------------------------------------------

void PackageCommands::mnuDodajClick() {
  if (!packageOpen()) return;
  OPDlg.initialDir = pictureFolder();
  const QStringList chosen = view_.dialogs().openFiles(OPDlg, true);
  if (chosen.isEmpty()) return;
  rememberFolderOf(kPictureFolderKey, chosen.constFirst());
  addPictureFiles(chosen);
}

void PackageCommands::addPictureFiles(const QStringList& paths) {
  PackageStore& s = store();
  Dialogs& dialogs = view_.dialogs();
  if (!packageOpen()) return;
  if (paths.isEmpty()) return;
  const QStringList files = inReadingOrder(paths);
  if (s.count() == 0) view_.setFirstShown(1);
  std::unique_ptr<Progress> progress =
      dialogs.beginProgress(QString::fromUtf8(kAddingText), static_cast<int>(files.size()), true);
  // The strip ends on the last picture added, selected; the pictures added
  // are one change to undo.
  int32_t last = 0;
  const int32_t before = s.count();
  const auto showAdded = [&] {
    if (s.count() > before) {
      std::vector<int32_t> added(size_t(s.count() - before));
      std::iota(added.begin(), added.end(), before + 1);
      record(new PicturesInOut(stepName(Messages::kStepAddOne, Messages::kStepAddSeveral, added.size()),
                               view_, keepPictures(s, added), true));
    }
    if (last > 0) {
      view_.showPicture(last);
    } else {
      refresh();
    }
  };
  // Files whose names would be cut equal get names that tell them apart.
  const std::vector<std::string> distinct = distinctNames(files);
  try {
    for (int i = 0; i < files.size(); ++i) {
      const int32_t slot = s.Ajouter(files[i]);
      if (slot < 0) {
        dialogs.message(refusedPictureText(files[i]));
      } else {
        last = slot;
        if (s.picture(slot)->nameBytes() != distinct[size_t(i)]) s.renamePicture(slot, distinct[size_t(i)]);
      }
      progress->setValue(i + 1);
      if (progress->wasCancelled()) break;  // the pictures added so far stay
    }
  } catch (const ECommandCancelled&) {
    throw;  // the program is ending: the windows are not drawn again
  } catch (...) {
    // The files added before the one that failed stay in the package; the
    // strip and the count show them before the error is reported.
    try {
      showAdded();
    } catch (...) {
    }
    throw;
  }
  progress.reset();
  showAdded();
}

void PackageCommands::dropFiles(const QStringList& paths) {
  const bool onePackage =
      paths.size() == 1 &&
      QFileInfo(paths.constFirst()).suffix().compare(QStringLiteral("pak"), Qt::CaseInsensitive) == 0;
  if (onePackage) {
    if (maySetPackageAside()) openPackageFile(paths.constFirst());
    return;
  }
  addPictureFiles(paths);
}

void PackageCommands::mnuWstawClick() {
  if (!selectionValid()) return;
  PackageStore& s = store();
  Dialogs& dialogs = view_.dialogs();
  if (!packageOpen()) return;
  // Insert puts one picture at the selection: one file to choose.
  OPDlg.initialDir = pictureFolder();
  const QStringList chosen = dialogs.openFiles(OPDlg, false);
  if (chosen.isEmpty()) return;
  rememberFolderOf(kPictureFolderKey, chosen.constFirst());
  const int32_t index = view_.CurrentIndex();
  if (s.Wstawiaj(index, chosen.constFirst()) < 0) {
    dialogs.message(refusedPictureText(chosen.constFirst()));
  } else {
    record(
        new PicturesInOut(QString::fromUtf8(Messages::kStepInsert), view_, keepPictures(s, {index}), true));
  }
  // The new picture (or, refused, the one that was selected) stays selected.
  view_.showPicture(index);
}

void PackageCommands::mnuUsunClick() {
  if (!selectionValid()) return;
  PackageStore& s = store();
  const std::vector<int32_t> chosen = view_.selectedPictures();
  if (chosen.empty()) return;
  // One question for all the pictures selected.
  const QString question =
      chosen.size() == 1
          ? QString::fromUtf8(Messages::kConfirmDelete).arg(s.picture(chosen.front())->nameText())
          : QString::fromUtf8(Messages::kConfirmDeleteSelected).arg(chosen.size());
  if (!view_.dialogs().confirm(question)) return;
  std::vector<KeptPicture> kept = keepPictures(s, chosen);
  for (auto n = chosen.rbegin(); n != chosen.rend(); ++n) s.deletePicture(*n);
  record(new PicturesInOut(stepName(Messages::kStepDeleteOne, Messages::kStepDeleteSeveral, chosen.size()),
                           view_, std::move(kept), false));
  // The neighbour takes the selection: the picture after the first one
  // deleted, or the last when none is after it.
  view_.showPicture(chosen.front());
}

void PackageCommands::mnuWLewoClick() { moveSelected(-1); }

void PackageCommands::mnuWPrawoClick() { moveSelected(+1); }

void PackageCommands::moveSelected(int step) {
  if (!selectionValid()) return;
  const std::vector<int32_t> chosen = view_.selectedPictures();
  applyOrder(orderMovingOnePlace(store().count(), chosen, step), chosen, view_.CurrentIndex(),
             stepName(Messages::kStepMoveOne, Messages::kStepMoveSeveral, chosen.size()));
}

void PackageCommands::movePictures(const std::vector<int32_t>& pictures, int32_t before) {
  if (!packageOpen()) return;
  const int32_t count = store().count();
  std::vector<int32_t> chosen;
  for (const int32_t n : pictures) {
    if (n >= 1 && n <= count) chosen.push_back(n);
  }
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  if (chosen.empty() || before < 1 || before > count + 1) return;
  const std::vector<int32_t> order = orderMovingBefore(count, chosen, before);
  // Dropped where they are: nothing to do, nothing to undo.
  if (std::is_sorted(order.begin(), order.end())) return;
  applyOrder(order, chosen, view_.CurrentIndex(),
             stepName(Messages::kStepMoveOne, Messages::kStepMoveSeveral, chosen.size()));
}

void PackageCommands::mnuSortujClick() {
  if (!packageOpen() || store().count() == 0) return;
  applyOrder(orderByName(store().records()), view_.selectedPictures(), view_.CurrentIndex(),
             QString::fromUtf8(Messages::kStepSort));
}

void PackageCommands::applyOrder(const std::vector<int32_t>& order, const std::vector<int32_t>& chosen,
                                 int32_t current, const QString& step) {
  const uint64_t generation = store().generation();
  store().reorderPictures(order);
  if (store().generation() != generation) record(new PicturesReordered(step, view_, order, chosen));
  const std::vector<int32_t> places = placesAfter(order);
  std::vector<int32_t> selected;
  for (const int32_t n : chosen) selected.push_back(places[size_t(n)]);
  std::sort(selected.begin(), selected.end());
  const bool valid = current >= 1 && current <= store().count();
  const int32_t now = valid ? places[size_t(current)] : (selected.empty() ? 1 : selected.front());
  view_.selectPictures(selected, now);
}

void PackageCommands::mnuObrocPrawoClick() { turnSelected(true); }

void PackageCommands::mnuObrocLewoClick() { turnSelected(false); }

void PackageCommands::turnSelected(bool clockwise) {
  if (!selectionValid()) return;
  PackageStore& s = store();
  const std::vector<int32_t> chosen = view_.selectedPictures();
  const int32_t current = view_.CurrentIndex();
  QStringList left;
  std::vector<KeptPicture> before, after;
  for (const int32_t n : chosen) {
    const QString told = QString::number(n) + QLatin1Char(' ') + s.picture(n)->nameText();
    if (view_.pictureDamaged(n)) {
      left << told;
      continue;
    }
    try {
      KeptPicture old = std::move(keepPictures(s, {n}).front());
      s.turnPicture(n, clockwise);
      before.push_back(std::move(old));
      after.push_back(std::move(keepPictures(s, {n}).front()));
    } catch (const EJpegError&) {
      left << told;
    } catch (const EReadError&) {
      left << told;
    }
  }
  if (!after.empty()) {
    const QString step = stepName(Messages::kStepTurnOne, Messages::kStepTurnSeveral, after.size());
    record(new PicturesReplaced(step, view_, std::move(before), std::move(after)));
  }
  view_.selectPictures(chosen, current);
  if (!left.isEmpty()) {
    view_.dialogs().message(QString::fromUtf8(Messages::kNotTurned).arg(left.join(QLatin1Char('\n'))));
  }
}

void PackageCommands::record(QUndoCommand* command) {
  undoStack.push(command);  // done already: its first redo does nothing
  recordedGeneration_ = store().generation();
}

void PackageCommands::forgetUndo() {
  undoStack.clear();
  recordedGeneration_ = store().generation();
}

void PackageCommands::forgetUnrecordedChanges() {
  if (store().generation() != recordedGeneration_) forgetUndo();
}

void PackageCommands::mnuCofnijClick() {
  if (!undoStack.canUndo()) return;
  forgetUnrecordedChanges();
  undoStack.undo();
  recordedGeneration_ = store().generation();
  // Back where it was saved: nothing unsaved.
  if (undoStack.isClean()) savedGeneration_ = store().generation();
  view_.refreshDetails();
}

void PackageCommands::mnuPonowClick() {
  if (!undoStack.canRedo()) return;
  forgetUnrecordedChanges();
  undoStack.redo();
  recordedGeneration_ = store().generation();
  if (undoStack.isClean()) savedGeneration_ = store().generation();
  view_.refreshDetails();
}

void PackageCommands::mnuEksportZaznaczoneClick() {
  if (!selectionValid()) return;
  exportToFolder(view_.selectedPictures());
}

void PackageCommands::mnuEksportWszystkieClick() {
  if (!packageOpen() || store().count() == 0) return;
  std::vector<int32_t> all(size_t(store().count()));
  std::iota(all.begin(), all.end(), 1);
  exportToFolder(all);
}

void PackageCommands::exportToFolder(const std::vector<int32_t>& numbers) {
  PackageStore& s = store();
  Dialogs& dialogs = view_.dialogs();
  FileDialogSpec dlg;
  dlg.initialDir = exportFolder();
  const QString folder = dialogs.chooseFolder(dlg);
  if (folder.isEmpty()) return;
  // Named as kadrix-pak extract names them: number, name, format.
  const QDir dir(folder);
  QStringList paths;
  int existing = 0;
  for (const int32_t n : numbers) {
    const TImageRecord& record = *s.picture(n);
    paths << dir.filePath(pictureFileName(n, record.nameText(), record.Kind));
    if (QFileInfo::exists(paths.constLast()) || QFileInfo(paths.constLast()).isSymLink()) ++existing;
  }
  if (existing > 0) {
    const QString question = QString::fromUtf8(Messages::kReplacePictureFiles)
                                 .arg(QDir::toNativeSeparators(folder), QString::number(existing));
    if (!dialogs.confirm(question)) return;
  }
  QStringList left;
  for (size_t i = 0; i < numbers.size(); ++i) {
    const int32_t n = numbers[i];
    const TImageRecord record = *s.picture(n);
    const QString told = QString::number(n) + QLatin1Char(' ') + record.nameText();
    if (view_.pictureDamaged(n)) {
      left << told;
      continue;
    }
    try {
      s.writePictureInSourceFormat(record, paths[qsizetype(i)]);
    } catch (const EJpegError&) {
      left << told;
    } catch (const EReadError&) {
      left << told;
    }
  }
  userSettings().setValue(QString::fromLatin1(kExportFolderKey), QDir(folder).absolutePath());
  if (!left.isEmpty()) dialogs.message(QString::fromUtf8(Messages::kDamagedNotExported).arg(left.join('\n')));
}

void PackageCommands::renamePicture(int32_t index, const QString& name) {
  PackageStore& s = store();
  const TImageRecord* record = s.picture(index);
  if (record == nullptr) return;
  const std::string bytes = Win1250::fromUnicode(name, TImageRecord::kMaxNameLength);
  if (!bytes.empty() && bytes != record->nameBytes()) {
    const std::string before = record->nameBytes();
    s.renamePicture(index, bytes);
    this->record(new PictureRenamed(QString::fromUtf8(Messages::kStepRename), view_, index, before,
                                    s.picture(index)->nameBytes()));
  }
  view_.showPicture(index);
}

void PackageCommands::mnuZapiszClick() {
  if (!selectionValid()) return;
  if (refusedAsDamaged(Messages::kDamagedNoExport)) return;
  // Several pictures selected: written to a folder.
  if (view_.selectedPictures().size() > 1) return mnuEksportZaznaczoneClick();
  PackageStore& s = store();
  TImageRecord record = *s.picture(view_.CurrentIndex());
  int32_t kind = record.Kind;
  const QString path = choosePictureTarget(record, kind);
  if (path.isEmpty()) return;
  record.Kind = kind;  // the stored JPEG bytes, or a BMP of its pixels
  s.writePictureInSourceFormat(record, path);
  rememberFolderOf(kExportFolderKey, path);
}

namespace {

constexpr const char* kJpegFilter = "Plik Jpeg  (*.JPG lub *.JPEG)|*.jpg;*.jpeg";
constexpr const char* kBmpFilter = "Plik graficzny .BMP|*.bmp";

// A file-name part made of a picture's name: nothing in it leads elsewhere.
QString fileNameOf(const QString& name) {
  QString fitted = name;
  for (QChar& c : fitted) {
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20) c = QLatin1Char('_');
  }
  if (fitted.isEmpty() || fitted == QLatin1String(".") || fitted == QLatin1String("..")) {
    fitted = QStringLiteral("obraz");
  }
  return fitted;
}

}  // namespace

QString PackageCommands::choosePictureTarget(const TImageRecord& record, int32_t& kind) {
  Dialogs& dialogs = view_.dialogs();
  const bool bmp = record.Kind == 0;
  FileDialogSpec& dlg = SPDlg;
  dlg.filter = QString::fromUtf8(bmp ? kBmpFilter : kJpegFilter) + QLatin1Char('|') +
               QString::fromUtf8(bmp ? kJpegFilter : kBmpFilter);
  dlg.filterIndex = 1;
  dlg.initialDir = exportFolder();
  dlg.fileName =
      QDir(dlg.initialDir)
          .filePath(fileNameOf(record.nameText()) + QString::fromLatin1(KindExtension(record.Kind)));
  dlg.defaultExt.clear();          // added below, by the picture's format
  dlg.askBeforeReplacing = false;  // asked below, once the name is complete
  QString path = dialogs.saveFile(dlg);
  if (path.isEmpty()) return QString();
  // The name's extension chooses the format; a name without a picture
  // extension gets the picture's own.
  const QString extension = pictureExtension(path);
  const int named =
      extension.compare(QStringLiteral(".jpeg"), Qt::CaseInsensitive) == 0 ? 1 : PictureKind(extension);
  if (named < 0) {
    path += QString::fromLatin1(KindExtension(record.Kind));
    kind = record.Kind;
  } else {
    kind = named;
  }
  if (QFileInfo::exists(path)) {
    const QString question =
        QString::fromUtf8(Messages::kReplacePictureFile).arg(QDir::toNativeSeparators(path));
    if (!dialogs.confirm(question)) return QString();
  }
  return path;
}

void PackageCommands::mnuKopiujClick() {
  if (!selectionValid()) return;
  // The pictures selected, in package order; in memory and on the desktop's
  // clipboard, never in a file.
  const std::vector<int32_t> chosen = view_.selectedPictures();
  std::vector<StoredBytes> held;
  held.reserve(chosen.size());
  std::vector<PictureClipboard::Source> pictures;
  for (const int32_t n : chosen) {
    held.push_back(store().pictureBytes(n));
    pictures.push_back({store().picture(n), held.back().span()});
  }
  const auto current = std::find(chosen.begin(), chosen.end(), view_.CurrentIndex());
  clipboard_.copy(pictures, current == chosen.end() ? 0 : size_t(current - chosen.begin()),
                  protection_.isProtected());
  guardProcess();
}

void PackageCommands::mnuWklejClick() {
  PackageStore& s = store();
  const PictureClipboard::Pictures copied = clipboard_.paste();
  if (copied.empty() || !packageOpen()) {
    if (copied.empty()) view_.dialogs().message(QString::fromUtf8(kNothingCopiedText));
    return;
  }
  // The pictures go in together at the selection (after the last one when
  // nothing is selected), in the order they were copied; each keeps what it
  // had, its name getting a "2" while there is room for it.
  const int32_t first = selectionValid() ? view_.CurrentIndex() : s.count() + 1;
  std::vector<int32_t> pastedNumbers;
  // Undone as an insert, also when the package refused one part way; the
  // new pictures are selected, the first current.
  const auto recordPasted = [&] {
    if (pastedNumbers.empty()) return;
    const char* step = pastedNumbers.size() == 1 ? Messages::kStepPasteOne : Messages::kStepPasteSeveral;
    record(new PicturesInOut(QString::fromUtf8(step), view_, keepPictures(s, pastedNumbers), true));
    view_.selectPictures(pastedNumbers, pastedNumbers.front());
  };
  try {
    for (size_t i = 0; i < copied.size(); ++i) {
      TImageRecord pasted = copied.record(i);
      const std::string name = pasted.nameBytes();
      if (name.size() < static_cast<size_t>(TImageRecord::kMaxNameLength)) pasted.setNameBytes(name + '2');
      pastedNumbers.push_back(
          s.insertPicture(first + static_cast<int32_t>(pastedNumbers.size()), pasted, copied.bytes(i)));
    }
  } catch (...) {
    recordPasted();
    throw;
  }
  recordPasted();
}

}  // namespace kadrix
