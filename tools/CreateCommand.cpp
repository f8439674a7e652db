// SPDX-License-Identifier: GPL-3.0-or-later
#include "CreateCommand.h"

// Qt
#include <QString>

// Standard
#include <sys/stat.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Local
#include "PakExit.h"
#include "PakOptions.h"
#include "PakOutput.h"
#include "PakPassword.h"
#include "container/QuavStreamCol.h"
#include "platform/Exceptions.h"
#include "platform/FileStream.h"
#include "platform/LocalPath.h"
#include "platform/Messages.h"
#include "store/CompatiblePassword.h"
#include "store/PackageFile.h"
#include "store/PackageHeader.h"
#include "store/PackageStore.h"
#include "store/PasswordKey.h"
#include "store/PictureImport.h"

namespace kadrix {

namespace {

// Whether path names an existing file (following links); st then tells what.
bool statPath(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0; }

// An existing output must be a package: a picture, a document or anything
// else given by mistake is refused rather than replaced.
void checkOutput(const std::string& outPath, const std::vector<std::string>& pictures) {
  struct stat out {};
  if (!statPath(outPath, out)) return;  // a new file
  for (const std::string& picture : pictures) {
    struct stat in {};
    if (statPath(picture, in) && in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
      PakExit::usage(Messages::format(Messages::kPakOutputIsPicture, {outPath}));
    }
  }
  if (!S_ISREG(out.st_mode)) PakExit::usage(Messages::format(Messages::kPakOutputNotRegular, {outPath}));
  if (out.st_size == 0) return;  // nothing to lose
  bool package = false;
  try {
    FileStream existing(outPath, FileStream::Mode::Read);
    package = PackageHeader::isPackageFile(existing);
  } catch (const EStreamError&) {
    // Unreadable: it may hold anything, so it is kept.
  }
  if (!package) PakExit::usage(Messages::format(Messages::kPakOutputNotPackage, {outPath}));
}

}  // namespace

int CreateCommand::run() {
  const PakOptions& o = options_;
  if (o.positional.size() < 2) PakExit::usage(Messages::kPakCreateNeeds);
  const std::string& outPath = o.positional[0];
  const std::vector<std::string> pictures(o.positional.begin() + 1, o.positional.end());
  // Every picture is checked for its format before any work is done.
  for (const std::string& picture : pictures) {
    if (PictureKind(pictureExtension(qpath(picture))) < 0)
      PakExit::usage(picture + ": " + kUnsupportedPictureText);
  }
  if (o.strong && !o.hasPasswordFile) PakExit::usage(Messages::kPakStrongNeedsFile);
  checkOutput(outPath, pictures);
  const PakPassword password(o);
  SecretBytes key;
  if (o.strong) {
    key = passwordKey(password.filePassword().view(), TQuavStreams::KeyMode::Sealed);
  } else if (o.hasPasswordFile) {
    const SecretBytes& typed = password.filePassword();
    QString text = QString::fromUtf8(typed.data(), static_cast<qsizetype>(typed.size()));
    const CompatiblePasswordFault fault = CheckCompatiblePassword(text);
    text.fill(QChar(0));
    if (fault != CompatiblePasswordFault::None)
      PakExit::usage(PakOutput::utf8(CompatiblePasswordMessage(fault)));
    key = passwordKey(typed.view(), TQuavStreams::KeyMode::Encrypted);
  }

  // Each picture is read as a store adds it (Ajouter): what it raises is said
  // the same way whichever way the package is written.
  const auto eachPicture = [&](const std::function<void(const QString&)>& add) {
    for (const std::string& picture : pictures) {
      try {
        add(qpath(picture));
      } catch (const EStreamError& e) {
        PakExit::inputOutput(e.what());
      } catch (const Exception& e) {
        PakExit::inputOutput(Messages::format(Messages::kPakPictureUnreadable, {picture, e.what()}));
      }
    }
  };

  if (!o.compress && !o.hasPasswordFile) {
    // A plain package is written as its pictures are read, never held whole.
    PackageFile::PlainWriter writer(qpath(outPath), static_cast<int32_t>(pictures.size()));
    eachPicture([&](const QString& picture) { writer.add(picture); });
    writer.commit();
    return PakExit::kOk;
  }

  PackageStore store;
  store.newPackage(NomPaquet(fileNamePart(qpath(outPath))));
  eachPicture([&](const QString& picture) { store.Ajouter(picture); });

  TQuavStreams container;
  container.SetCompressed(o.compress);
  container.SetEncrypted(o.hasPasswordFile && !o.strong);
  container.SetSealed(o.strong);
  container.SetKey(std::move(key));
  // The inner package is handed over without a copy; its errors name outPath.
  PackageFile::save(container, qpath(outPath), store);
  return PakExit::kOk;
}

}  // namespace kadrix
