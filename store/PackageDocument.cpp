// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/PackageDocument.h"

// Standard
#include <utility>

// Local
#include "container/EOperationCancelled.h"
#include "container/EWeakKey.h"
#include "store/PackageFile.h"
#include "store/Salvage.h"

namespace kadrix {

PackageDocument::PackageDocument(QObject* parent) : QObject(parent) {}

PackageDocument::~PackageDocument() {
  // The steps may hold a protected package's pictures: they go first, wiped.
  undoStack_.clear();
}

void PackageDocument::setProtection(Protection next) {
  protection_ = std::move(next);
  store_.setSensitive(protection_.isProtected());
  emit protectionChanged();
}

bool PackageDocument::isModified() const {
  return store_.count() > 0 && store_.generation() != savedGeneration_;
}

void PackageDocument::tellModified() {
  const bool now = isModified();
  if (now == modifiedShown_) return;
  modifiedShown_ = now;
  emit modifiedChanged(now);
}

void PackageDocument::markSaved(const QString& path) {
  savedGeneration_ = store_.generation();
  recordedGeneration_ = savedGeneration_;
  undoStack_.setClean();
  filePath_ = path;
  recoveredFrom_.clear();
  tellModified();
}

void PackageDocument::forgetUnrecordedChanges() {
  if (store_.generation() == recordedGeneration_) return;
  forgetUndo();
  tellModified();
}

void PackageDocument::forgetUndo() {
  undoStack_.clear();
  recordedGeneration_ = store_.generation();
  // An emptied stack is clean; a package that differs from its file must not
  // become saved by undoing back to here.
  if (isModified()) undoStack_.resetClean();
}

void PackageDocument::resetting(const std::function<void()>& change) {
  emit packageAboutToBeReset();
  struct Told {
    PackageDocument& document;
    ~Told() { emit document.packageReset(); }
  } told{*this};
  change();
}

void PackageDocument::newPackage(const QString& name) {
  resetting([&] {
    undoStack_.clear();
    store_.newPackage(name);  // wiped first when the package was protected
    setProtection(Protection{});
  });
  markSaved(QString());
}

void PackageDocument::close() {
  resetting([&] {
    undoStack_.clear();
    store_.closePackage();  // wiped: the store is sensitive while the package is protected
    setProtection(Protection{});
  });
  markSaved(QString());
}

PackageDocument::OpenOutcome PackageDocument::open(const QString& path, const KeyQuestion& key,
                                                   const ProgressHook& progress) {
  using Kind = OpenOutcome::Kind;
  OpenOutcome outcome;
  // A container for this file alone: its marks and key go with it.
  TQuavStreams container;
  container.SetOnAskForKey([&](TQuavStreams& sender) {
    outcome.keyAsked = true;
    return key(sender.KeyAskedFor());
  });
  container.SetOnProgress(progress);
  const PackageFile::OpenResult result = PackageFile::tryOpen(container, path, store_);
  outcome.detail = result.detail;
  outcome.kind = result.outcome;
  if (outcome.kind != Kind::Opened) return outcome;
  // The store replaces its package only once the file proved whole, so the
  // listeners hear of the new package once it is there.
  resetting([&] {
    undoStack_.clear();
    Protection read;
    if (container.Sealed() || container.Encrypted()) {
      read.mode = container.Sealed() ? Protection::Mode::Sealed : Protection::Mode::Compatible;
      read.key = container.Key().copy();
    }
    outcome.mode = read.mode;
    compressed_ = container.Compressed();
    setProtection(std::move(read));
  });
  markSaved(path);
  return outcome;
}

PackageDocument::SaveOutcome PackageDocument::save(const QString& path, Protection protection,
                                                   const ProgressHook& progress) {
  using Kind = SaveOutcome::Kind;
  {
    // The container carries the protection for this save only.
    TQuavStreams container;
    container.SetCompressed(compressed_);
    container.SetEncrypted(protection.mode == Protection::Mode::Compatible);
    container.SetSealed(protection.mode == Protection::Mode::Sealed);
    container.SetKey(protection.key.copy());
    container.SetSealingCost(sealingCost_);
    container.SetOnProgress(progress);
    try {
      PackageFile::save(container, path, store_);
    } catch (const EWeakKey&) {
      return {Kind::WeakKey};
    } catch (const EKeyWithoutBytes&) {
      // A sealed save under an empty password (a package opened sealed
      // under an empty field): nothing was written.
      return {Kind::EmptyKey};
    } catch (const EOperationCancelled&) {
      return {Kind::Cancelled};
    }
  }
  setProtection(std::move(protection));
  markSaved(path);
  emit saved(path);
  return {Kind::Saved};
}

void PackageDocument::adoptRecovered(const Salvage& salvaged, const QString& path, Protection protection) {
  MemoryStream inner;
  salvaged.recoveredPackage(inner);
  resetting([&] {
    store_.ChargerUnPaquet(std::move(inner), path);
    undoStack_.clear();
    // Saved again, the pictures keep the protection the file had.
    compressed_ = salvaged.compressed();
    setProtection(std::move(protection));
  });
  // A new package, not the file: nothing saved yet, and no file to save to.
  forgetUndo();
  filePath_.clear();
  recoveredFrom_ = path;
  tellModified();
}

}  // namespace kadrix
