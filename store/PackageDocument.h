// SPDX-License-Identifier: GPL-3.0-or-later
// PackageDocument: the one owner of an open package. It holds the package's
// PackageStore, the file it was last opened from or saved to, its protection
// (mode and key), whether it differs from that file, and the undo stack of
// its edits. Nobody else changes the pictures: every edit is an undo command
// pushed here that does its work in redo(), and the document tells
// listeners what changed, row by row (the signals below), so a view never
// has to compare states.
//
// Open and save make a container of their own for the one file and drop it
// when they end; nothing of a file's marks or key outlives them but the
// protection the document keeps. Both return a typed outcome and leave the
// package as it was when they fail; the words are the caller's.
//
// Errors: an edit that fails (a picture that cannot be read or turned, lack
// of memory) raises what the store raised and leaves nothing to undo; an
// import refused by its extension returns -1. Open and save raise only what
// is not the file's fault (the disk's errors, EStreamError naming the file,
// and lack of memory). Not thread-safe: the window's thread uses it.
#pragma once

// Qt
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUndoStack>

// Standard
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

// Local
#include "container/ProgressStream.h"
#include "container/QuavStreamCol.h"
#include "container/SecretBytes.h"
#include "store/PackageFile.h"
#include "store/PackageStore.h"

namespace kadrix {

class Salvage;

class PackageDocument : public QObject {
  Q_OBJECT

 public:
  // How the package is protected: its mode and its own key (the mode's bytes
  // of its password).
  struct Protection {
    enum class Mode { Plain, Compatible, Sealed };
    Mode mode = Mode::Plain;
    SecretBytes key;
    bool isProtected() const { return mode != Mode::Plain; }
    Protection copy() const { return Protection{mode, key.copy()}; }
  };

  // Asked for the key of a protected file while it opens, in the mode's
  // bytes; raising EOperationCancelled stops the open (Cancelled).
  using KeyQuestion = std::function<SecretBytes(TQuavStreams::KeyMode mode)>;

  struct OpenOutcome {
    // The package file's own outcome (PackageFile::OpenResult); Cancelled
    // also when the key question stopped it.
    using Kind = PackageFile::OpenResult::Outcome;
    Kind kind = Kind::Opened;
    std::string detail;                               // Refused, Damaged: the damage's own words
    bool keyAsked = false;                            // whether the key question was asked
    Protection::Mode mode = Protection::Mode::Plain;  // Opened: as read
  };

  struct SaveOutcome {
    enum class Kind {
      Saved,      // the file holds the package
      WeakKey,    // the compatible cipher refused the key; nothing written
      EmptyKey,   // a key with no bytes to cipher with; nothing written
      Cancelled,  // the progress stopped it; the old file as it was
    };
    Kind kind = Kind::Saved;
  };

  explicit PackageDocument(QObject* parent = nullptr);
  ~PackageDocument() override;

  // The package. Reading, decoding and the carried progressive flag go
  // through it; its pictures change only through the edits below.
  PackageStore& store() { return store_; }
  const PackageStore& store() const { return store_; }
  bool hasPackage() const { return store_.hasPackage(); }

  // --- The file and its state ----------------------------------------------
  // The file the package was last opened from or saved to; empty for a new
  // or recovered one.
  const QString& filePath() const { return filePath_; }
  // The damaged file a recovered package came from, until it is saved.
  const QString& recoveredFrom() const { return recoveredFrom_; }
  const Protection& protection() const { return protection_; }
  // The package's protection becomes next (the store wipes what it held
  // when it is protected).
  void setProtection(Protection next);
  // Whether a save compresses: as the file last opened or recovered was.
  bool compressed() const { return compressed_; }
  void setCompressed(bool compressed) { compressed_ = compressed; }
  // The cost of deriving a sealed key on save (only tests lower it).
  SealCost sealingCost() const { return sealingCost_; }
  void setSealingCost(SealCost cost) { sealingCost_ = cost; }
  // Whether the package holds pictures and differs from what was last
  // opened, saved or created.
  bool isModified() const;
  // The package now matches the file at path (empty: a new package).
  void markSaved(const QString& path);
  QUndoStack& undoStack() { return undoStack_; }

  // --- Whole packages ----------------------------------------------------------
  void newPackage(const QString& name);
  // No package at all (the store wipes a protected one).
  void close();
  // Opens the file at path; on anything but Opened the package stays.
  OpenOutcome open(const QString& path, const KeyQuestion& key, const ProgressHook& progress = {});
  // Saves the package to path under protection; once Saved, that is the
  // package's protection and path its file.
  SaveOutcome save(const QString& path, Protection protection, const ProgressHook& progress = {});
  // The intact pictures salvaged from path become a new, unsaved package
  // named after it, protected as given, compressed as the file was.
  void adoptRecovered(const Salvage& salvaged, const QString& path, Protection protection);

  // --- Edits: each one change to undo ------------------------------------------
  // The name of a step to undo, as many pictures as it touched.
  struct StepName {
    QString one, several;
    StepName(QString name) : one(name), several(std::move(name)) {}  // NOLINT(google-explicit-constructor)
    StepName(QString forOne, QString forSeveral) : one(std::move(forOne)), several(std::move(forSeveral)) {}
    const QString& of(size_t pictures) const { return pictures == 1 ? one : several; }
  };
  // Adds the files at the end under names (one per file), in order; after
  // each file, told(i, number or -1 when refused) may stop the rest by
  // returning false. The pictures added are one change; what was added
  // before a failure stays (and is recorded) when the failure is raised.
  using FileTold = std::function<bool(int i, int32_t number)>;
  void addPictureFiles(const QStringList& files, const std::vector<std::string>& names, const FileTold& told,
                       const StepName& step);
  // Inserts the picture of file at index; -1 when its extension is refused.
  int32_t insertPictureFile(int32_t index, const QString& file, const QString& step);
  // Inserts pictures (record and bytes) together from index on; a failure
  // part way keeps and records those inserted. Returns their numbers.
  struct NewPicture {
    TImageRecord record;
    std::span<const uint8_t> bytes;
  };
  std::vector<int32_t> insertPictures(int32_t index, const std::vector<NewPicture>& pictures,
                                      const StepName& step);
  // Deletes the pictures (ascending).
  void deletePictures(const std::vector<int32_t>& numbers, const StepName& step);
  // Puts the pictures in order (PackageStore::reorderPictures); an order
  // that changes nothing records nothing. selected: what to select again
  // when the change is redone.
  void reorderPictures(const std::vector<int32_t>& order, const std::vector<int32_t>& selected,
                       const QString& step);
  void renamePicture(int32_t index, const std::string& nameBytes, const QString& step);
  // Turns each picture a quarter; those that fail are left and returned,
  // each with its error, the others are one change.
  std::vector<std::pair<int32_t, std::exception_ptr>> turnPictures(const std::vector<int32_t>& numbers,
                                                                   bool clockwise, const StepName& step);

  // "Cofnij" and "Ponów": the pictures the step touched, to select; nothing
  // when there was no step to take.
  std::optional<std::vector<int32_t>> undo();
  std::optional<std::vector<int32_t>> redo();
  // A change of the store that no edit recorded (made past the document)
  // empties the undo stack, so nothing is undone onto a package it does not
  // know.
  void forgetUnrecordedChanges();

 signals:
  // Around each change of the rows, as a Qt item model tells its views.
  void picturesAboutToBeInserted(int32_t first, int32_t count);
  void picturesInserted(int32_t first, int32_t count);
  void picturesAboutToBeRemoved(int32_t first, int32_t count);
  void picturesRemoved(int32_t first, int32_t count);
  // The count pictures from first on move so that they start at to.
  void picturesAboutToBeMoved(int32_t first, int32_t count, int32_t to);
  void picturesMoved(int32_t first, int32_t count, int32_t to);
  // Any other order: picture order[k] became picture k + 1.
  void picturesAboutToBeReordered();
  void picturesReordered(const std::vector<int32_t>& order);
  // Renamed, turned or replaced in place.
  void picturesChanged(int32_t first, int32_t last);
  // Another package altogether (new, opened, recovered, closed).
  void packageAboutToBeReset();
  void packageReset();
  void modifiedChanged(bool modified);
  void protectionChanged();
  void saved(const QString& path);

 private:
  class Edit;
  class PicturesInOut;
  class PicturesReordered;
  class PicturesReplaced;
  class PictureRenamed;
  friend class Edit;

  // Pushes edit, whose redo does the change; raises what the change raised.
  void run(std::unique_ptr<Edit> edit);
  // The store's edits, each told to the listeners.
  void insertPicture(int32_t index, const TImageRecord& record, std::span<const uint8_t> bytes);
  void deletePicture(int32_t index);
  void applyOrder(const std::vector<int32_t>& order);
  void replacePicture(int32_t index, const TImageRecord& record, std::span<const uint8_t> bytes);
  void rename(int32_t index, const std::string& nameBytes);
  // Around a change of the whole package.
  void resetting(const std::function<void()>& change);
  void afterEdit();
  // Empties the undo stack (a package replaced, or changed past it).
  void forgetUndo();
  void tellModified();

  PackageStore store_;
  QUndoStack undoStack_;
  QString filePath_;
  QString recoveredFrom_;
  Protection protection_;
  bool compressed_ = false;
  SealCost sealingCost_ = SealCost::Default();
  uint64_t savedGeneration_ = 0;
  uint64_t recordedGeneration_ = 0;
  bool modifiedShown_ = false;
  // While an edit runs: what failed, and what its step touched.
  std::exception_ptr failure_;
  std::vector<int32_t> touched_;
};

}  // namespace kadrix
