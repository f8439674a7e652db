// SPDX-License-Identifier: GPL-3.0-or-later
// PackageCommands: the commands of the "Pakiet" and "Obraz" menus (all but
// the preview) and the container QuavS1 that every package file passes
// through.
//
// Pakiet: new package, open, plain save, encrypted save, strong save. A package file is a
// container file with one entry, PayloadEntryName, holding the inner package.
// Opening reads the file into memory and hands the entry's bytes to the store
// without a temporary file; saving moves the package's bytes into the
// container and back, writes a temporary file beside the target and renames
// it over the target only once it is complete, so a failed save leaves the
// old file as it was.
//
// Protection belongs to the package: plain, compatible-encrypted or sealed,
// with its own key (PackageProtection), set when the package is opened, when
// it is recovered and when a save gives it a password. "Nowy pakiet" starts
// a plain package. The save of the unsaved-changes question keeps the
// package's protection; the plain save of a protected package asks first
// whether to drop its password (the default keeps it). The container holds
// marks and a key only while a save or an open runs. The caption shows the
// protection after the file.
//
// Unsaved work: the package is modified when it holds pictures and differs
// from what was last opened, saved or created (the store's generation).
// "Nowy pakiet", "Otwórz pakiet", a dropped package and the end of the
// program first ask whether to save it (maySetPackageAside): save saves it
// as it is protected, discard goes on, cancel stops the command.
//
// Where saves go: both save dialogs offer the file the package was last
// opened from or saved to; a new package is offered in the folder last used
// for packages (a user setting), else the user's pictures or documents
// folder, else the home folder, never the program's own folder. The open
// package's own file is replaced without a question; another existing file
// only after the user agrees. The caption and the package line
// (PackagePath, PackageFileName) change only once a file was read or written
// whole: a failed or cancelled open or save leaves them, and the package in
// memory, as they were. A failed open tells the user which file and why.
//
// A damaged file: when the open fails as damaged, cut short or refused (the
// container's "wrong password or damaged"), what survives is salvaged
// (store/Salvage.h) with the password typed for this open. Only when that
// proves at least one picture intact is "Odzyskaj" offered beside "Anuluj";
// a wrong password proves nothing (the sealed mode authenticates nothing
// under it, and the compatible one's garbage never decodes cleanly), so it
// only ever gets the old message. Recovering opens the intact pictures as a
// new, unsaved package named after the file, with the file's protection
// marks, and tells how many of how many were recovered. The package has no
// file: the caption shows its name, the first save asks where, and the save
// dialog never offers the damaged file (replacing it takes the question any
// other existing file takes).
//
// Passwords: the encrypted and the strong save ask for a new password
// twice, refuse an empty one or two that differ, and the encrypted save one
// its mode would weaken (with a message pointing to the strong save); Cancel
// ends the command; a refused or cancelled save changes nothing. Opening
// asks for the password naming the file; Cancel ends the open quietly, a
// refused password is asked again (kPasswordTries in all) before the file is
// taken for damaged. The password dialog's field is emptied once its text
// was taken. The sealed key is the password's UTF-8 bytes, the compatible key
// its Windows-1250 bytes.
//
// The picture commands act on the pictures selected (one question deletes
// them all; an export of several writes them to a folder).
//
// Obraz: add (several files, case-insensitive order, each refused file told
// on its own, by name; names that would be cut equal made distinct,
// distinctNames), insert at the selection (one file chosen), delete
// after confirmation; export, copy and paste. Copy keeps the picture in
// memory and offers it on the desktop's clipboard (app/PictureClipboard.h);
// paste inserts it at the selection (appends it without one) with its
// record, the name with "2" appended unless it has 11 characters, as often as
// it is asked. Nothing decrypted reaches a file but by an export or a save.
//
// Memory: while a protected package, or a copy of one of its pictures, is
// held, the process is not dumpable (no core file, no tracing by other
// users).
//
// The commands see the main window only through PackageView. Every question
// goes through its Dialogs. Failures the
// commands expect end them silently or with their message; anything else
// escapes to the caller (the main window's error report). A command that
// fails leaves the package in memory as it was.
//
// Long work shows its progress: adding files (Cancel stops after the file
// being added; the pictures added so far stay and are shown), opening (one
// progress over reading the file and taking its package apart; Cancel at any
// point leaves the package in memory, the caption and the package line as
// they were) and saving (Cancel abandons the
// temporary file; the old package file stays as it was, the package in
// memory is whole). A cancelled open ends silently; a cancelled save raises
// ECommandCancelled, which is never reported.
//
// The commands that ask for files are split: the command shows its dialog
// and hands the answer to its doing part (addPictureFiles, openPackageFile),
// which files dropped on the main window reach directly (dropFiles).
#pragma once

// Qt
#include <QString>
#include <QStringList>
#include <QUndoStack>

// Standard
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Local
#include "app/Dialogs.h"
#include "app/PictureClipboard.h"
#include "container/QuavStreamCol.h"
#include "container/SecretBytes.h"
#include "platform/Messages.h"
#include "store/PasswordKey.h"
#include "store/TImageRecord.h"

namespace kadrix {

class PackageStore;
class PackageView;
class Salvage;

class PackageCommands {
 public:
  // The words come from the one message table.
  static constexpr const char* kCorruptText = Messages::kBadPasswordOrDamaged;
  static constexpr const char* kNoPackageText = Messages::kNoPackage;
  static constexpr const char* kNothingCopiedText = Messages::kNothingCopied;
  static constexpr const char* kSamplesFolder = "przyklady";
  static constexpr const char* kAddingText = Messages::kAdding;
  static constexpr const char* kOpeningText = Messages::kOpening;
  static constexpr const char* kSavingText = Messages::kSaving;
  static constexpr const char* kEmptyStrongPasswordText = Messages::kEmptyStrongPassword;
  static constexpr const char* kPasswordsDifferText = Messages::kPasswordsDiffer;

  explicit PackageCommands(PackageView& view);
  PackageCommands(const PackageCommands&) = delete;
  PackageCommands& operator=(const PackageCommands&) = delete;

  // --- Pakiet ------------------------------------------------------------------
  void mnuNowyClick();
  void mnuOpenClick();
  void mnuZapisJawnyClick();
  void mnuZapisTajnyClick();
  void mnuZapisSilnyClick();
  // How a save protects the package: as the package is protected (the save
  // of the unsaved-changes question, and the plain save of a package that
  // keeps its password), plainly (its password dropped), or under a new
  // password in the compatible or the sealed mode.
  enum class Protection { Carried, Plain, Compatible, Sealed };
  // How the package on screen is protected: its mode and its own key (the
  // mode's bytes of its password), set when it is opened and when it is
  // saved with protection; "Nowy pakiet" starts a plain one.
  struct PackageProtection {
    enum class Mode { Plain, Compatible, Sealed };
    Mode mode = Mode::Plain;
    SecretBytes key;
    bool isProtected() const { return mode != Mode::Plain; }
  };
  // The one save of the three commands: asks what the protection needs,
  // checks the password, chooses the file and writes it. True once the file
  // holds the package; false when it was refused, cancelled or there is
  // nothing to save (an empty package). A failed save raises.
  bool save(Protection protection);
  // The save of the unsaved-changes question: save(Protection::Carried).
  bool savePlain();
  // The package's protection.
  const PackageProtection& protection() const { return protection_; }
  // The package's protection becomes next (the package in the store was just
  // made, opened or recovered): the caption shows it.
  void setProtection(PackageProtection next);
  // Whether the package differs from what was last opened, saved or created.
  bool modified() const;
  // Asks, when the package is modified, whether to save it first; true when
  // the command asking may go on (saved, or discarded, or nothing to ask).
  bool maySetPackageAside();
  // The folder a new package is offered in (see above).
  static QString packageFolder();
  // The folder the open dialog starts in: the one last used for packages,
  // else the samples beside the program (samplesFolder), else packageFolder.
  static QString openFolder(const QString& appDir);
  // The folders the picture dialogs start in: the one last used for adding
  // pictures, and the one last exported to (only while it may be written);
  // the user's pictures folder the first time, else the home folder.
  static QString pictureFolder();
  static QString exportFolder();
  // Whether folder exists and this user may write in it.
  static bool writableFolder(const QString& folder);
  // The packages last opened or saved, newest first, at most kRecentCount;
  // files no longer there are dropped from the list as it is read.
  static constexpr int kRecentCount = 8;
  static QStringList recentPackages();
  // Puts path first in that list.
  static void rememberRecent(const QString& path);
  // "Ostatnio otwierane": opens path as the open command opens its file,
  // once the package in memory may be set aside.
  void openRecent(const QString& path);
  // The package now matches the file at path (empty: a new package); the
  // file's folder becomes the one last used for packages.
  void markSaved(const QString& path);
  // OnAskForKey of QuavS1 while a file opens: the password dialog names the
  // file (and says when a password was refused); its text becomes the mode's
  // key. Cancel raises EOperationCancelled: the open stops quietly.
  SecretBytes QuavS1AskForKey(TQuavStreams& Sender);
  // OnCorrupt of QuavS1: tells the user, before the container raises.
  void QuavS1Corrupt(TQuavStreams& Sender);

  // The desktop session locked: a protected package without unsaved changes
  // is closed and wiped (the window says why); one with unsaved changes
  // stays open, and the window says so. The setting kCloseOnLockKey (on by
  // default) turns this off.
  void sessionLocked();
  static constexpr const char* kCloseOnLockKey = "CloseProtectedOnLock";

  // --- Obraz -------------------------------------------------------------------
  void mnuDodajClick();
  void mnuWstawClick();
  void mnuUsunClick();
  void mnuZapiszClick();
  // "Eksportuj zaznaczone…", "Eksportuj wszystkie…": the pictures written to
  // a folder chosen, each under the name kadrix-pak extract gives it
  // (pictureFileName), after one question when any of those files exists;
  // damaged pictures are left out and named afterwards.
  void mnuEksportZaznaczoneClick();
  void mnuEksportWszystkieClick();
  // Ctrl+Shift+Left, Ctrl+Shift+Right: the pictures selected one place to
  // that side (orderMovingOnePlace), still selected.
  void mnuWLewoClick();
  void mnuWPrawoClick();
  // Pictures dragged in the grid: pictures (ascending) put, together, just
  // before picture before (count + 1: at the end), still selected, as one
  // change to undo; where they already are, nothing changes.
  void movePictures(const std::vector<int32_t>& pictures, int32_t before);
  // "Sortuj według nazwy": the package in the order of its names
  // (orderByName); the same pictures stay selected.
  void mnuSortujClick();
  // Ctrl+R, Ctrl+L: the pictures selected turned a quarter for good
  // (PackageStore::turnPicture); damaged ones are left and named.
  void mnuObrocPrawoClick();
  void mnuObrocLewoClick();
  // "Cofnij" (Alt+Backspace) and "Ponów" (Ctrl+Y): the last change of the
  // pictures taken back or done again (app/PackageUndo.h). Back at the state
  // last opened or saved, the package is no longer modified.
  void mnuCofnijClick();
  void mnuPonowClick();
  // Called once each command has ended: a change of the pictures that no
  // undo command recorded (one made by a command that records none) empties
  // the undo stack, so that nothing is ever undone onto a package it does
  // not know.
  void forgetUnrecordedChanges();
  // The changes that can be undone; emptied by a new or opened package.
  QUndoStack undoStack;
  void mnuKopiujClick();
  void mnuWklejClick();

  // Renames picture index to name (cut to 11 characters of Windows-1250); an
  // empty or unchanged name changes nothing. The picture stays selected.
  void renamePicture(int32_t index, const QString& name);

  // --- The doing parts ----------------------------------------------------------
  // Adds the files as the add command adds those chosen in its dialog: in
  // case-insensitive order, each refused file told on its own, nothing but
  // the message when there is no package; the strip and details refreshed.
  void addPictureFiles(const QStringList& paths);
  // Opens the file as the open command opens the one chosen in its dialog:
  // the preview closed, PackagePath set, the password asked for when the
  // file is encrypted, the container's flags taken from the file.
  void openPackageFile(const QString& path);
  // A package file named on the command line: opened as openPackageFile
  // opens it, the path taken relative to the current folder. A file that
  // is not there or cannot be read is reported (EFOpenError naming it),
  // where the open dialog could not have offered it.
  void openNamedPackage(const QString& path);
  // Files dropped on the main window: a single ".pak" file (any letter case)
  // is opened, anything else is added as pictures.
  void dropFiles(const QStringList& paths);

  // paths in the order a person reads a list of files: by the user's locale,
  // without regard to case; names equal but for case still in a fixed order.
  // Pictures are added in this order.
  static QStringList inReadingOrder(QStringList paths);

  // The folder the open dialog starts in for a program in appDir: the sample
  // packages beside the program, or where they are installed, or empty.
  static QString samplesFolder(const QString& appDir);

  TQuavStreams QuavS1;
  // The four file dialogs' settings: add and insert pictures, open a package,
  // export a picture, save a package. Their folders are set afresh each time
  // (see the folders above).
  FileDialogSpec OPDlg;
  FileDialogSpec ODlg;
  FileDialogSpec SPDlg;
  FileDialogSpec SDlg;
  // What "Kopiuj obraz" copied.
  PictureClipboard& clipboard() { return clipboard_; }

 private:
  PackageStore& store() const;
  bool selectionValid() const;
  // Strip from FirstShown (brought into range), frame on the first cell,
  // details.
  void refresh();
  // The file both save dialogs offer.
  QString defaultPackageFile() const;
  // Shows the export dialog for record (its own format first, its name
  // offered in exportFolder) and returns the file to write, the extension
  // of the picture's format added when the name has no picture extension,
  // after the question before an existing file is replaced; empty when
  // cancelled. kind becomes the format the name asks for.
  QString choosePictureTarget(const TImageRecord& record, int32_t& kind);
  void setPackagePath(const QString& path);
  // Shows the save dialog at the offered file and asks before another
  // existing file is replaced; the chosen path, or empty when cancelled.
  QString chooseSaveTarget();
  // True when a package was created or opened; otherwise tells the user
  // so (the picture commands' one guard).
  bool packageOpen();
  // The protection a save gives the package: the package's own, none, or a
  // new password asked twice (refused when empty, when the two differ, or
  // when the compatible mode would weaken it); nothing when the save stops.
  std::optional<PackageProtection> askProtection(Protection protection);
  // The process is dumpable only while nothing protected is held.
  void guardProcess();
  // Writes the package through QuavS1 to path, atomically. The package's
  // bytes travel into the container and back; the package is whole
  // afterwards, also when the save fails. False when the key was refused
  // (told to the user, nothing written).
  bool savePackage(const QString& path);
  static QString refusedPictureText(const QString& path);
  // What survives in the file at path, under the password typed for this
  // open (asked for when the open did not ask); nullptr when no password.
  std::unique_ptr<Salvage> salvage(const QString& path, Progress* progress = nullptr);
  void exportToFolder(const std::vector<int32_t>& numbers);
  // Puts the pictures in order, the pictures chosen and current selected
  // where they went; step names the change to undo.
  void applyOrder(const std::vector<int32_t>& order, const std::vector<int32_t>& chosen, int32_t current,
                  const QString& step);
  void moveSelected(int step);
  void turnSelected(bool clockwise);
  // Pushes a change already made onto the undo stack.
  void record(QUndoCommand* command);
  // The undo stack emptied: a new, opened or recovered package.
  void forgetUndo();
  // The offer after a failed open (see above): false when nothing could be
  // proved intact (the caller then tells failure alone), true once offered.
  bool offerRecovery(const QString& path, const QString& failure, std::unique_ptr<Salvage> salvaged);
  // Tells text ("%1" the number, "%2" the name) and returns true when the
  // selected picture is damaged.
  bool refusedAsDamaged(const char* text);

  PackageView& view_;
  uint64_t savedGeneration_ = 0;
  // The file the package was last opened from or saved to; empty for a new one.
  QString savedPath_;
  // The damaged file a recovered package came from, until it is saved.
  QString recoveredFrom_;
  // While an open runs: the container's "damaged" is held back (the offer
  // may tell it instead), and whether the key was asked for.
  bool holdCorrupt_ = false;
  bool keyAsked_ = false;
  // While an open runs: the file's name for the password dialog, whether
  // the password was refused before, and the password typed (UTF-8), which
  // the recovery tries too.
  QString openingName_;
  bool retryingPassword_ = false;
  SecretBytes openPassword_;
  PackageProtection protection_;
  PictureClipboard clipboard_;
  // The store's generation as the undo stack last knew it.
  uint64_t recordedGeneration_ = 0;
};

}  // namespace kadrix
