#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/Exceptions.h"

namespace kadrix {

namespace {

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

AtomicFile::AtomicFile(std::string target) : target_(std::move(target)) {
  const size_t slash = target_.rfind('/');
  const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  std::string pattern = folderOf(target_) + "/." + base + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) throw EFCreateError(target_, errno);
  // A file that is replaced keeps its permissions (a private package stays
  // private); a new one gets those of an ordinary new file.
  struct stat existing {};
  const bool replaces = ::stat(target_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  ::fchmod(fd, replaces ? (existing.st_mode & 07777) : (0666 & ~currentUmask()));
  ::close(fd);
  tempPath_ = name.data();
}

AtomicFile::~AtomicFile() {
  if (!committed_) ::unlink(tempPath_.c_str());
}

void AtomicFile::commit() {
  const int fd = ::open(tempPath_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    const int err = errno;
    if (fd >= 0) ::close(fd);
    throw EWriteError(target_, err);
  }
  ::close(fd);
  if (::rename(tempPath_.c_str(), target_.c_str()) != 0) {
    throw EWriteError(target_, errno);
  }
  committed_ = true;
  // Make the rename itself durable; a folder that cannot be synced is no error.
  const int dir = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace kadrix
