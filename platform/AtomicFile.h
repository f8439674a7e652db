// AtomicFile: a file written under a temporary name in the target's folder
// and renamed over the target only once it is complete.
//
// The constructor creates the temporary file exclusively (mkstemp), with the
// permissions of the regular file it will replace, or those an ordinary new
// file would get when there is none; commit() flushes it to disk and
// renames it over the target (a symbolic link at the target is replaced, not
// followed). Until commit() succeeds the destructor removes the temporary
// file, so a failed write never leaves a partial target behind. Errors raise
// EFCreateError / EWriteError naming the target and the system's error
// number.
#pragma once

#include <string>

namespace kadrix {

class AtomicFile {
 public:
  explicit AtomicFile(std::string target);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  const std::string& tempPath() const { return tempPath_; }
  const std::string& target() const { return target_; }
  void commit();

 private:
  std::string target_;
  std::string tempPath_;
  bool committed_ = false;
};

}  // namespace kadrix
