// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/FileStream.h"

namespace kadrix {

namespace {

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

std::string procPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Opens an unnamed file in folder, or returns -1 when the file system (or
// the kernel) has none, or when it could not be named later through /proc.
int openUnnamed(const std::string& folder) {
#ifdef O_TMPFILE
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (::access(procPath(fd).c_str(), F_OK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
#else
  (void)folder;
  return -1;
#endif
}

// Gives the unnamed file fd the name path; false with errno set on failure.
bool linkUnnamed(int fd, const std::string& path) {
  if (::linkat(AT_FDCWD, procPath(fd).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  const int err = errno;
  // Without /proc's help, a privileged process can still link by descriptor.
  if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return true;
  errno = err;
  return false;
}

std::string hiddenNameBeside(const std::string& target) {
  static std::mt19937_64 random{std::random_device{}()};
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix(6, 'X');
  for (char& c : suffix) c = letters[random() % (sizeof letters - 1)];
  return folderOf(target) + "/." + baseOf(target) + "." + suffix;
}

// The file a path names once its symbolic links are followed, to the end of
// the chain even when the last one names no file yet; the path itself when it
// is no link. errno ELOOP for a chain that does not end.
bool followLinks(std::string path, std::string& file) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      file = path;
      return true;
    }
    std::vector<char> to(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4095) + 1);
    const ssize_t n = ::readlink(path.c_str(), to.data(), to.size());
    if (n < 0) return false;
    if (static_cast<size_t>(n) == to.size()) {
      errno = ENAMETOOLONG;
      return false;
    }
    std::string next(to.data(), static_cast<size_t>(n));
    path = next.starts_with('/') ? next : folderOf(path) + "/" + next;
  }
  errno = ELOOP;
  return false;
}

}  // namespace

AtomicFile::AtomicFile(std::string target) : target_(std::move(target)) {
  // A link at the target stays a link: the file it leads to is the one
  // replaced, in its own folder.
  if (!followLinks(target_, file_)) throw EFCreateError(target_, errno);
  fd_ = openUnnamed(folderOf(file_));
  if (fd_ >= 0) {
    unnamed_ = true;
    tempPath_ = procPath(fd_);
  } else {
    std::string pattern = folderOf(file_) + "/." + baseOf(file_) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0) throw EFCreateError(target_, errno);
    ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
    tempPath_ = name.data();
  }
  // A file that is replaced keeps its permissions (a private package stays
  // private); a new one gets those of an ordinary new file.
  struct stat existing {};
  const bool replaces = ::stat(file_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  ::fchmod(fd_, replaces ? (existing.st_mode & 07777) : (0666 & ~currentUmask()));
}

AtomicFile::~AtomicFile() {
  if (!committed_ && !unnamed_ && !tempPath_.empty()) ::unlink(tempPath_.c_str());
  if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<FileStream> AtomicFile::stream() const {
  return std::make_unique<FileStream>(tempPath_, FileStream::Mode::Create, target_);
}

void AtomicFile::commit() {
  if (::fsync(fd_) != 0) throw EWriteError(target_, errno);
  std::string from = tempPath_;
  if (unnamed_) {
    // linkat cannot replace a file: link under a fresh hidden name, then
    // rename that over the target at once.
    for (int attempt = 0;; ++attempt) {
      from = hiddenNameBeside(file_);
      if (linkUnnamed(fd_, from)) break;
      if (errno != EEXIST || attempt == 100) throw EWriteError(target_, errno);
    }
  }
  if (::rename(from.c_str(), file_.c_str()) != 0) {
    const int err = errno;
    if (unnamed_) ::unlink(from.c_str());
    throw EWriteError(target_, err);
  }
  committed_ = true;
  // Make the rename itself durable; a folder that cannot be synced is no error.
  const int dir = ::open(folderOf(file_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace kadrix
