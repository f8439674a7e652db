// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/HeldFile.h"

// Standard
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <utility>

// Local
#include "platform/Exceptions.h"

namespace kadrix {

std::shared_ptr<const HeldFile> HeldFile::open(const std::string& path, const std::string& shownName) {
  // Opened without waiting, as FileStream opens: a FIFO would block.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw EFOpenError(shownName, errno);
  struct stat st {};
  // Anything but a regular file is refused: a folder with EISDIR, anything else with ESPIPE.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = S_ISDIR(st.st_mode) ? EISDIR : ESPIPE;
    ::close(fd);
    throw EFOpenError(shownName, err);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Uses new rather than make_shared, because make_shared cannot reach the private constructor.
  return std::shared_ptr<const HeldFile>(new HeldFile(fd, shownName));
}

HeldFile::HeldFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {
  // The identity seen now is what every later check compares with; size_ stays the size at opening
  // and bounds every read.
  opened_ = identity();
  size_ = opened_.size;
}

HeldFile::~HeldFile() { ::close(fd_); }

HeldFile::Identity HeldFile::identity() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) throw EFReadError(path_, errno);
  Identity id;
  id.device = st.st_dev;
  id.inode = st.st_ino;
  id.size = st.st_size;
  // Seconds and nanoseconds are joined into one count, so 2 s and 5 ns give 2000000005.
  id.modified = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  return id;
}

void HeldFile::checkUnchanged() const {
  if (!(identity() == opened_)) throw EFileChanged(path_);
}

void HeldFile::read(int64_t offset, int64_t n, void* out) const {
  checkUnchanged();
  // Written with subtractions so that offset + n is never formed and cannot overflow.
  if (offset < 0 || n < 0 || offset > size_ || n > size_ - offset) throw EReadError(path_);
  auto* bytes = static_cast<uint8_t*>(out);
  for (int64_t done = 0; done < n;) {
    const ssize_t got = ::pread(fd_, bytes + done, static_cast<size_t>(n - done), offset + done);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw EFReadError(path_, errno);
    }
    if (got == 0) throw EReadError(path_);  // shorter than when it was opened
    done += got;
  }
  // A change made while the bytes were read spoils them too.
  checkUnchanged();
}

}  // namespace kadrix
