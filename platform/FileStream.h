// A byte stream over a file, unbuffered apart from the kernel's cache.
//
// Opening for reading fails with EFOpenError, creating with EFCreateError; a
// read the system refuses raises EFReadError, a failed write EWriteError. Each
// carries the file and the system's error number. A counted read past the end
// of the file is EReadError (the file is cut off), as for any stream.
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

 private:
  std::string path_;
  int fd_ = -1;
  int64_t position_ = 0;
};

}  // namespace kadrix
