// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <set>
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

// Whether unnamed files are tried at all (tests turn them off).
std::atomic<bool> gUnnamedAllowed{true};

// --- Named temporary files, removed when a signal ends the process --------
//
// Every hidden name is recorded here before the file is made under it and
// forgotten once it is gone or renamed, so no file of ours exists
// unrecorded. The handler reads the slots only through lock-free atomics and
// calls only unlink and raise, which are safe in a signal handler.

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSlots = 64;
enum SlotState : int { kFree = 0, kFilling = 1, kRecorded = 2 };
struct Slot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};
Slot gSlots[kSlots];
std::atomic<bool> gHandled[std::size(kEndingSignals)];
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void removeTemporariesAndEnd(int signal) {
  const int savedErrno = errno;
  for (Slot& slot : gSlots) {
    if (slot.state.load(std::memory_order_acquire) == kRecorded) ::unlink(slot.path);
  }
  errno = savedErrno;
  // The action is back to the default (SA_RESETHAND): delivered as such once
  // this handler returns.
  ::raise(signal);
}

// Puts the handler on each ending signal that still has its default action:
// a handler of the program's own, or a signal it ignores, stays as it is.
void installHandlers() {
  for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
    if (gHandled[i].load()) continue;
    struct sigaction current {};
    if (::sigaction(kEndingSignals[i], nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction ours {};
    ours.sa_handler = removeTemporariesAndEnd;
    ours.sa_flags = SA_RESETHAND;
    sigemptyset(&ours.sa_mask);
    if (::sigaction(kEndingSignals[i], &ours, nullptr) == 0) gHandled[i] = true;
  }
}

// Records path; the slot, or -1 when none is free (the file is then made
// unrecorded, as before).
int record(const std::string& path) {
  installHandlers();
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (gSlots[i].state.compare_exchange_strong(expected, kFilling)) {
      std::memcpy(gSlots[i].path, path.c_str(), path.size() + 1);
      gSlots[i].state.store(kRecorded, std::memory_order_release);
      return i;
    }
  }
  return -1;
}

void forget(int& slot) {
  if (slot >= 0) gSlots[slot].state.store(kFree, std::memory_order_release);
  slot = -1;
}

// --- Leftovers --------------------------------------------------------------
//
// A hidden file of ours is "." + the file's name + "." + six letters or
// digits, beside the file. One that a process killed before these handlers
// (or by SIGKILL) left behind is removed at the next save to its target:
// only a regular file of this user, last changed over a second before the
// save began, that nobody holds locked (every save holds its own file
// locked while it works on it).

constexpr size_t kSuffix = 6;

bool isSuffixLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The target's name a hidden name stands for, or "" when it is none.
std::string targetOfHidden(const std::string& name) {
  if (name.size() < 1 + 1 + 1 + kSuffix || name[0] != '.' || name[name.size() - kSuffix - 1] != '.')
    return {};
  for (size_t i = name.size() - kSuffix; i < name.size(); ++i)
    if (!isSuffixLetter(name[i])) return {};
  return name.substr(1, name.size() - kSuffix - 2);
}

// The hidden names in each folder, by the target they stand for; a folder is
// read again only after kReadAgain, so that saving many files into one
// folder does not read it for each.
constexpr time_t kReadAgain = 10;  // seconds
struct FolderLeftovers {
  time_t read = 0;
  std::map<std::string, std::set<std::string>> byTarget;
};
std::mutex gLeftoversLock;
std::map<std::string, FolderLeftovers> gLeftovers;

void removeLeftovers(const std::string& folder, const std::string& base, const timespec& began) {
  std::set<std::string> names;
  {
    const std::lock_guard<std::mutex> lock(gLeftoversLock);
    FolderLeftovers& known = gLeftovers[folder];
    if (known.read == 0 || began.tv_sec - known.read >= kReadAgain) {
      known.byTarget.clear();
      known.read = began.tv_sec;
      if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
          const std::string name = entry->d_name;
          const std::string target = targetOfHidden(name);
          if (!target.empty()) known.byTarget[target].insert(name);
        }
        ::closedir(dir);
      }
    }
    const auto mine = known.byTarget.find(base);
    if (mine == known.byTarget.end()) return;
    names.swap(mine->second);
    known.byTarget.erase(mine);
  }
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (st.st_mtim.tv_sec + 1 >= began.tv_sec) continue;  // maybe a save still starting
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened {};
    if (::fstat(fd, &opened) == 0 && opened.st_ino == st.st_ino && opened.st_dev == st.st_dev &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlink(path.c_str());
    ::close(fd);
  }
}

// Opens an unnamed file in folder, or returns -1 when the file system (or
// the kernel) has none, or when it could not be named later through /proc.
int openUnnamed(const std::string& folder) {
#ifdef O_TMPFILE
  if (!gUnnamedAllowed.load()) return -1;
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
  timespec began{};
  ::clock_gettime(CLOCK_REALTIME, &began);
  // A link at the target stays a link: the file it leads to is the one
  // replaced, in its own folder.
  if (!followLinks(target_, file_)) throw EFCreateError(target_, errno);
  removeLeftovers(folderOf(file_), baseOf(file_), began);
  fd_ = openUnnamed(folderOf(file_));
  if (fd_ >= 0) {
    unnamed_ = true;
    tempPath_ = procPath(fd_);
  } else {
    // A hidden file beside the target, recorded before it is made.
    for (int attempt = 0;; ++attempt) {
      std::string name = hiddenNameBeside(file_);
      slot_ = record(name);
      fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd_ >= 0) {
        tempPath_ = std::move(name);
        break;
      }
      const int err = errno;
      forget(slot_);
      if (err != EEXIST || attempt == 100) throw EFCreateError(target_, err);
    }
  }
  // Held while the file is worked on: a save's own file is never taken for
  // a leftover by another save.
  ::flock(fd_, LOCK_EX | LOCK_NB);
  // A file that is replaced keeps its permissions (a private package stays
  // private); a new one gets those of an ordinary new file.
  struct stat existing {};
  const bool replaces = ::stat(file_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  ::fchmod(fd_, replaces ? (existing.st_mode & 07777) : (0666 & ~currentUmask()));
}

AtomicFile::~AtomicFile() {
  if (!committed_ && !unnamed_ && !tempPath_.empty()) ::unlink(tempPath_.c_str());
  forget(slot_);
  if (fd_ >= 0) ::close(fd_);
}

void AtomicFile::useUnnamedFiles(bool allowed) { gUnnamedAllowed = allowed; }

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
      slot_ = record(from);
      if (linkUnnamed(fd_, from)) break;
      const int err = errno;
      forget(slot_);
      if (err != EEXIST || attempt == 100) throw EWriteError(target_, err);
    }
  }
  if (::rename(from.c_str(), file_.c_str()) != 0) {
    const int err = errno;
    if (unnamed_) {
      ::unlink(from.c_str());
      forget(slot_);
    }
    throw EWriteError(target_, err);
  }
  committed_ = true;
  forget(slot_);
  // Make the rename itself durable; a folder that cannot be synced is no error.
  const int dir = ::open(folderOf(file_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace kadrix
