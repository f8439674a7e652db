// SPDX-License-Identifier: GPL-3.0-or-later
// HeldFile: a file kept open for reading for as long as anything refers to
// it, so that bytes can be read where they lie, when they are needed.
//
// Holding the descriptor pins the file itself, not its name: a file renamed
// over, replaced or deleted under its path stays readable as it was. A file
// changed in place by another program cannot be pinned; each read compares
// the file's size, modification time and identity with those seen when it
// was opened, before the bytes are read and again after, and raises
// EFileChanged when they differ (the bytes read are then not trusted). Not
// the status change time: removing or renaming over the name changes it,
// and that changes no byte. The check relies on the file system's time
// stamps: a change of the same size within the same clock tick as the open,
// or one that sets the modification time back, goes unseen.
//
// Errors: EFOpenError (the file cannot be opened, or is not a regular file),
// EFReadError (the system refused a read), EReadError naming the file (bytes
// asked for past its end), EFileChanged.
// Thread-safe: reads may run on several threads at once (pread).
#pragma once

// Standard
#include <cstdint>
#include <memory>
#include <string>

namespace kadrix {

class HeldFile {
 public:
  // Opens path (a regular file) for reading; shownName names it in errors.
  static std::shared_ptr<const HeldFile> open(const std::string& path, const std::string& shownName);
  static std::shared_ptr<const HeldFile> open(const std::string& path) { return open(path, path); }
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  // The size the file had when it was opened.
  int64_t size() const { return size_; }
  const std::string& path() const { return path_; }
  // The descriptor, for copying its bytes to another file (never closed or
  // moved by the caller; its position is never used).
  int fd() const { return fd_; }

  // Reads exactly n bytes from offset into out (see above for the errors).
  void read(int64_t offset, int64_t n, void* out) const;
  // Raises EFileChanged when the file no longer is as it was opened.
  void checkUnchanged() const;

 private:
  HeldFile(int fd, std::string path);
  struct Identity {
    uint64_t device = 0, inode = 0;
    int64_t size = 0;
    int64_t modified = 0;  // nanoseconds since the epoch
    bool operator==(const Identity&) const = default;
  };
  Identity identity() const;

  int fd_ = -1;
  std::string path_;
  int64_t size_ = 0;
  Identity opened_;
};

}  // namespace kadrix
