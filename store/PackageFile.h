// SPDX-License-Identifier: GPL-3.0-or-later
// PackageFile: a package as a file on disk. The file is a container file with
// one entry, PayloadEntryName, holding the inner package; the container
// (the window's QuavS1, or the tool's own) comes from the caller with its
// handlers, flags and key as the caller set them.
//
// This is the one place that loads or saves a container file; the window's
// commands and kadrix-pak both come here.
//
// open: a stored, unencrypted file (flag bytes other than compressed,
// encrypted or sealed) is read where its pictures lie: its entries' fields
// are walked as the container walks them, with the same refusals (OnCorrupt
// told) and the same entry taken where names repeat, then the inner
// package's count and records are read and checked; the data block stays in
// the file, which the store holds open (store/DataBlock.h). Any other file is
// read whole into memory through the container (which asks for the key and
// checks it, and takes its Compressed, Encrypted and Key from the file), the
// entry's bytes are taken out without a copy and handed to the store, which
// checks them before replacing its package; the container's
// progress hook is told how the store's part goes too, and may stop it. Whatever fails, the
// package in memory stays exactly as it was, the container's Compressed,
// Encrypted, Sealed and Key are put back as they were (a file read whole but
// holding no package, or a damaged one, changes none of them), and the
// container holds no entry afterwards. Errors are the container's (ECorruptFile, EStreamError,
// EOperationCancelled from a progress hook) and the store's (ECorruptFile,
// EReadError for an inner package cut short).
//
// save: a save the container would write stored and unencrypted is written
// as the package's bytes lie: the fields and records, then each run of the
// data block, a file's copied by the system (copy_file_range) in bounded
// memory; the store then reads its pictures from the new file (also when it
// replaced the file they came from: that one is held open until then). Any
// other save moves the package's bytes into the container (no copy, or
// gathered into memory from where they lie), writes the container file under
// a temporary name beside path and renames it over path only once it is
// complete, then moves the bytes back. Whatever fails (a key
// the cipher refuses, a cancel from the progress hook, a write error), the
// old file at path stays byte for byte as it was, the temporary file is gone
// and the package in memory is whole. A write error names path, never the
// temporary name; a package file changed in place under the package raises
// EFileChanged, and nothing is written. The container holds no entry
// afterwards.
//
// PlainWriter: a new plain package (stored, not encrypted) written to path as
// its pictures are read, for kadrix-pak's create: the package is never held
// whole. The writer makes the target's temporary file (AtomicFile) at once,
// with room in front for the container's fields and the count pictures'
// records. add() reads one picture file as PackageStore::Ajouter does (a
// JPEG's bytes as they are, its header checked; a BMP encoded, with the
// carried progressive flag) into a buffer used again for every picture and
// writes it at the end of the data block; commit() writes the fields and the
// records in front, flushes the file and renames it over path. The bytes are
// exactly those that save() writes for a store filled by Ajouter with the
// same pictures. Memory: the largest picture and the records.
//
// Errors: add() raises what Ajouter raises for the picture (naming it) and
// EPackageTooLarge once the data block would pass 2 GiB; commit() raises
// ETooLarge for a package the container cannot state; writes raise
// EWriteError naming path. Until commit() succeeds the old file at path stays
// as it was and a destroyed writer leaves no temporary file (AtomicFile).
#pragma once

// Qt
#include <QString>

// Standard
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Local
#include "platform/MemoryStream.h"
#include "store/TImageRecord.h"

namespace kadrix {

class PackageStore;
class TQuavStreams;

namespace PackageFile {

enum class Opened {
  Package,    // the store holds the file's package
  NoPayload,  // the file holds no PayloadEntryName entry; the store is unchanged
};

// Opens the package file at path into store. afterRead, when given, is called
// once the container file is read, before the inner package is taken apart.
Opened open(TQuavStreams& container, const QString& path, PackageStore& store,
            const std::function<void()>& afterRead = {});

// What came of an open, as the window and kadrix-pak both report it.
struct OpenResult {
  enum class Outcome {
    Opened,     // the store holds the file's package
    Refused,    // the container refused the file: a wrong key and damage look alike
                // (its OnCorrupt, when set, has been told)
    Damaged,    // the file was read whole, but its package is damaged
    CutShort,   // the file, or the package in it, ends early
    NoPackage,  // the file holds no PayloadEntryName entry
    Cancelled,  // a progress hook stopped the open
  };
  Outcome outcome = Outcome::Opened;
  // Refused and Damaged: the damage's own words, from the message table.
  std::string detail;
};

// Opens as open does, and turns every way a package file is expected to fail
// into its outcome. What is not the file's fault still raises: the disk's
// errors (EStreamError naming the file and the system's reason) and lack of
// memory. The store and the container are left as open leaves them.
OpenResult tryOpen(TQuavStreams& container, const QString& path, PackageStore& store,
                   const std::function<void()>& afterRead = {});

// The words for an open that did not give a package (not for Opened or
// Cancelled): "Nie mogę otworzyć pakietu „path”: why".
std::string openFailure(const QString& path, const OpenResult& result);

// Saves store's package to path through container.
void save(TQuavStreams& container, const QString& path, PackageStore& store);

class PlainWriter {
 public:
  // A package of count pictures, to be written to path.
  PlainWriter(const QString& path, int32_t count);
  ~PlainWriter();
  PlainWriter(const PlainWriter&) = delete;
  PlainWriter& operator=(const PlainWriter&) = delete;

  // Reads the picture file (its kind from its extension; std::invalid_argument
  // for one Ajouter refuses) and writes its bytes; std::logic_error past count.
  void add(const QString& file);
  // Once count pictures were added (std::logic_error otherwise).
  void commit();

 private:
  struct Output;
  std::unique_ptr<Output> out_;
  int32_t count_;
  int64_t dataStart_ = 0;  // where the data block starts in the file
  std::vector<TImageRecord> records_;
  MemoryStream picture_;      // the picture being added
  bool progressive_ = false;  // the carried flag, as a new store has it
};

}  // namespace PackageFile

}  // namespace kadrix
