// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileStream.h"

#include "platform/Exceptions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace kadrix {

// The path that is opened also names the file in messages.
FileStream::FileStream(const std::string& path, Mode mode) : FileStream(path, mode, path) {}

FileStream::FileStream(const std::string& path, Mode mode, std::string shownName)
    : path_(std::move(shownName)) {
  switch (mode) {
    case Mode::Read:
    case Mode::ReadWrite:
      // Opened without waiting: a FIFO would otherwise block until a writer
      // comes, and only regular files are read as files here.
      fd_ = ::open(path.c_str(), (mode == Mode::Read ? O_RDONLY : O_RDWR) | O_NONBLOCK | O_CLOEXEC);
      // Errors name path_, the shown name, not the path that was opened.
      if (fd_ < 0) throw EFOpenError(path_, errno);
      break;
    case Mode::Create:
      // 0666 is narrowed by the process's umask.
      fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (fd_ < 0) throw EFCreateError(path_, errno);
      break;
  }
  struct stat st {};
  // Read and ReadWrite refuse anything but a regular file, while Create accepts a device or FIFO
  // and refuses only a folder; when fstat fails the check is skipped.
  if (::fstat(fd_, &st) == 0 && !S_ISREG(st.st_mode) && (mode != Mode::Create || S_ISDIR(st.st_mode))) {
    // ESPIPE: a pipe, a device or a socket where a file was expected.
    const int err = S_ISDIR(st.st_mode) ? EISDIR : ESPIPE;
    ::close(fd_);
    fd_ = -1;
    throw EFOpenError(path_, err);
  }
  // Once the file is known to be regular, reads and writes block as usual again; Create never set
  // O_NONBLOCK.
  if (mode != Mode::Create) ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
}

FileStream::~FileStream() {
  if (fd_ >= 0) ::close(fd_);
}

void FileStream::close() {
  if (fd_ < 0) return;
  const int rc = ::close(fd_);
  fd_ = -1;
  // fd_ is cleared before the throw so that the destructor does not close the descriptor a second
  // time.
  if (rc != 0) throw EWriteError(path_, errno);
}

int64_t FileStream::size() const {
  struct stat st {};
  // A closed stream, or one that fstat cannot describe, reports 0.
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
  return st.st_size;
}

// Only the stream's own position moves; pread and pwrite take it explicitly, so the descriptor's
// offset is never used, and a negative position becomes 0.
void FileStream::seek(int64_t pos) { position_ = pos < 0 ? 0 : pos; }

int64_t FileStream::read(void* buffer, int64_t n) {
  int64_t done = 0;
  auto* out = static_cast<uint8_t*>(buffer);
  while (done < n) {
    // Loops over short reads and retries on EINTR.
    const ssize_t got = ::pread(fd_, out + done, static_cast<size_t>(n - done), position_ + done);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw EFReadError(path_, errno);
    }
    // At end of file the short count is returned, and position_ moves by that count only.
    if (got == 0) break;
    done += got;
  }
  position_ += done;
  return done;
}

void FileStream::write(const void* buffer, int64_t n) {
  int64_t done = 0;
  const auto* in = static_cast<const uint8_t*>(buffer);
  while (done < n) {
    const ssize_t put = ::pwrite(fd_, in + done, static_cast<size_t>(n - done), position_ + done);
    if (put < 0) {
      if (errno == EINTR) continue;
      throw EWriteError(path_, errno);
    }
    done += put;
  }
  position_ += done;
}

void FileStream::setSize(int64_t newSize) {
  if (::ftruncate(fd_, newSize) != 0) throw EWriteError(path_, errno);
  // A position past a shrunk end is pulled back to the new end.
  if (position_ > newSize) position_ = newSize;
}

void FileStream::flushToDisk() {
  if (::fsync(fd_) != 0) throw EWriteError(path_, errno);
}

}  // namespace kadrix
