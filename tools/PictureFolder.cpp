// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureFolder.h"

// Standard
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

// Local
#include "platform/Exceptions.h"
#include "platform/LocalPath.h"

namespace kadrix {

PictureFolder::PictureFolder(const std::string& dir) : dir_(dir) {
  std::error_code failed;
  // No error when the folder already exists; the error_code form turns a failure into the
  // EWriteError below.
  std::filesystem::create_directories(dir_, failed);
  struct stat folder {};
  // stat follows links, so a link to a folder is accepted; an existing non-folder is reported with
  // ENOTDIR.
  if (failed || ::stat(dir_.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
    throw EWriteError(dir_, failed ? failed.value() : ENOTDIR, StreamOp::CreateFolder);
  }
}

std::string PictureFolder::placeFor(const QString& fileName) const {
  const std::string path = dir_ + "/" + localPath(fileName);
  struct stat st {};
  // lstat does not follow links, so only a symbolic link itself is removed; a missing path or a
  // regular file is returned untouched.
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::unlink(path.c_str()) != 0)
    throw EWriteError(path, errno, StreamOp::Delete);
  return path;
}

}  // namespace kadrix
