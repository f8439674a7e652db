// SPDX-License-Identifier: GPL-3.0-or-later
// A byte stream over a file, unbuffered apart from the kernel's cache.
//
// Opening for reading fails with EFOpenError, creating with EFCreateError; a
// read the system refuses raises EFReadError, a failed write EWriteError. Each
// carries the file and the system's error number. A counted read past the end
// of the file is EReadError (the file is cut off), as for any stream. Only
// regular files are opened for reading: a FIFO, a device or a socket is
// refused at once (ESPIPE) instead of blocking, a folder with EISDIR.
#pragma once

#include "platform/Stream.h"

#include <string>

namespace kadrix {

class FileStream final : public Stream {
 public:
  enum class Mode {
    Read,       // existing file, read only
    Create,     // created or truncated, read and write
    ReadWrite,  // existing file, read and write
  };

  FileStream(const std::string& path, Mode mode);
  // Opens path but names shownName in every message (and in path()): for a
  // file written under a name that means nothing to the user.
  FileStream(const std::string& path, Mode mode, std::string shownName);
  ~FileStream() override;

  int64_t size() const override;
  int64_t position() const override { return position_; }
  void seek(int64_t pos) override;
  int64_t read(void* buffer, int64_t n) override;
  void write(const void* buffer, int64_t n) override;
  void setSize(int64_t newSize) override;

  // Flushes the file to disk (fsync). Throws EWriteError.
  void flushToDisk();
  // Closes the file now; throws EWriteError if the close reports an error.
  void close();

  const std::string& path() const { return path_; }
  // The descriptor, for the system's own copies into the file (its position
  // is never used; it stays the stream's).
  int fd() const { return fd_; }

 private:
  std::string path_;
  int fd_ = -1;
  int64_t position_ = 0;
};

}  // namespace kadrix
