// SPDX-License-Identifier: GPL-3.0-or-later
// PackageCommands: the commands of the "Pakiet" and "Obraz" menus (all but
// the preview), as the main window runs them. It owns one object per
// concern and hands each menu item to its own: the package file
// (PackageFileCommands), the pictures (PictureCommands), the exports
// (ExportCommands), the password questions (PasswordQuestions), the session
// lock (CloseOnLock) and the copy kept for pasting (PictureClipboard); the
// folders and the recent list are UserFolders'. The commands see the window
// only as a PackageView and the package only through its PackageDocument
// (how they behave: docs/COMMANDS.md). Everything a command lets escape
// goes to the window's error report.
#pragma once

// Qt
#include <QObject>
#include <QString>
#include <QStringList>

// Standard
#include <cstdint>
#include <vector>

// Local
#include "app/CloseOnLock.h"
#include "app/ExportCommands.h"
#include "app/PackageFileCommands.h"
#include "app/PasswordQuestions.h"
#include "app/PictureClipboard.h"
#include "app/PictureCommands.h"
#include "platform/Messages.h"

namespace kadrix {

class PackageView;

class PackageCommands {
 public:
  // The words come from the one message table.
  static constexpr const char* kCorruptText = Messages::kBadPasswordOrDamaged;
  static constexpr const char* kNoPackageText = Messages::kNoPackage;
  static constexpr const char* kNothingCopiedText = Messages::kNothingCopied;
  static constexpr const char* kAddingText = Messages::kAdding;
  static constexpr const char* kOpeningText = Messages::kOpening;
  static constexpr const char* kSavingText = Messages::kSaving;
  static constexpr const char* kEmptyStrongPasswordText = Messages::kEmptyStrongPassword;
  static constexpr const char* kPasswordsDifferText = Messages::kPasswordsDiffer;

  explicit PackageCommands(PackageView& view);
  ~PackageCommands();
  PackageCommands(const PackageCommands&) = delete;
  PackageCommands& operator=(const PackageCommands&) = delete;

  PackageFileCommands& file() { return file_; }
  PictureCommands& pictures() { return pictures_; }
  ExportCommands& exports() { return exports_; }
  PictureClipboard& clipboard() { return clipboard_; }

  // --- The menu items -------------------------------------------------------------
  void mnuNowyClick() { file_.mnuNowyClick(); }
  void mnuOpenClick() { file_.mnuOpenClick(); }
  void mnuZapisJawnyClick() { file_.save(PasswordQuestions::Save::Plain); }
  void mnuZapisTajnyClick() { file_.save(PasswordQuestions::Save::Compatible); }
  void mnuZapisSilnyClick() { file_.save(PasswordQuestions::Save::Sealed); }
  void mnuDodajClick() { pictures_.mnuDodajClick(); }
  void mnuWstawClick() { pictures_.mnuWstawClick(); }
  void mnuUsunClick() { pictures_.mnuUsunClick(); }
  void mnuZapiszClick() { exports_.mnuZapiszClick(); }
  void mnuEksportZaznaczoneClick() { exports_.mnuEksportZaznaczoneClick(); }
  void mnuEksportWszystkieClick() { exports_.mnuEksportWszystkieClick(); }
  void mnuWLewoClick() { pictures_.mnuWLewoClick(); }
  void mnuWPrawoClick() { pictures_.mnuWPrawoClick(); }
  void mnuSortujClick() { pictures_.mnuSortujClick(); }
  void mnuObrocPrawoClick() { pictures_.mnuObrocPrawoClick(); }
  void mnuObrocLewoClick() { pictures_.mnuObrocLewoClick(); }
  void mnuCofnijClick() { pictures_.mnuCofnijClick(); }
  void mnuPonowClick() { pictures_.mnuPonowClick(); }
  void mnuKopiujClick() { pictures_.mnuKopiujClick(); }
  void mnuWklejClick() { pictures_.mnuWklejClick(); }

  // --- What the window runs besides ------------------------------------------------
  void movePictures(const std::vector<int32_t>& pictures, int32_t before) {
    pictures_.movePictures(pictures, before);
  }
  void renamePicture(int32_t index, const QString& name) { pictures_.renamePicture(index, name); }
  bool maySetPackageAside() { return file_.maySetPackageAside(); }
  void openRecent(const QString& path) { file_.openRecent(path); }
  void openNamedPackage(const QString& path) { file_.openNamedPackage(path); }
  void sessionLocked() { lock_.sessionLocked(); }
  // Files dropped on the main window: a single ".pak" file (any letter case)
  // is opened, anything else is added as pictures.
  void dropFiles(const QStringList& paths);
  // The packages last opened or saved (UserFolders::recentPackages).
  static QStringList recentPackages();

 private:
  // The process is dumpable only while nothing protected is held: no core
  // file and no tracing by other users while a protected package, or a copy
  // of one of its pictures, is in memory.
  void guardProcess();

  PackageView& view_;
  PictureClipboard clipboard_;
  PasswordQuestions passwords_;
  PackageFileCommands file_;
  PictureCommands pictures_;
  ExportCommands exports_;
  CloseOnLock lock_;
  QMetaObject::Connection protectionShown_;
};

}  // namespace kadrix
