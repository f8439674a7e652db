// SPDX-License-Identifier: GPL-3.0-or-later
// AtomicFile: a file written out of sight in the target's folder and given
// the target's name only once it is complete.
//
// Where the file system allows it the contents go into an unnamed file
// (O_TMPFILE): nothing shows in the folder while it is written, and a write
// that is killed or interrupted leaves nothing behind, the kernel drops the
// unnamed file with its last descriptor. commit() flushes it to disk, links
// it into the folder under a fresh hidden name and renames that over the
// target in the next call, so only a kill between those two calls can leave
// a hidden file. Where unnamed files are not available (some network and
// older file systems, no /proc) the contents go into a hidden file created
// exclusively beside the target ("." + the file's name + "." + six letters
// or digits), which the destructor removes.
//
// Interruptions: every hidden name is recorded before a file is made under
// it, and SIGINT, SIGTERM and SIGHUP remove the recorded files before they
// end the process as they would have (the handler is put only on a signal
// that has its default action, the first time a name is recorded; a
// program's own handler stays). A hidden file that something else left (a
// SIGKILL, a crash, an older copy of the program) is removed at the next
// save to its target: a regular file of this user, of that exact name,
// last changed more than a second before the save began, that no running
// save holds (each holds its file locked). A folder is read for such files
// at most every ten seconds.
//
// The file gets the permissions of the regular file it will replace, or
// those an ordinary new file would get when there is none. A symbolic link
// at the target is followed and stays: the file it leads to (at the end of a
// chain of links, created when the last link names no file yet) is the one
// replaced, atomically, with its temporary file in that file's folder; a
// caller that wants a link at the target gone removes it first. Until commit() succeeds the
// destructor drops the temporary file, so a failed write never leaves a
// partial target behind. Errors raise EFCreateError / EWriteError naming the
// target, never the temporary file, and the system's error number.
#pragma once

#include <memory>
#include <string>

namespace kadrix {

class FileStream;

class AtomicFile {
 public:
  explicit AtomicFile(std::string target);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // A path through which the contents are written (the unnamed file's
  // /proc/self/fd entry, or the hidden file); it means nothing to the user.
  const std::string& tempPath() const { return tempPath_; }
  const std::string& target() const { return target_; }
  // A stream writing the contents from their start; its errors name target().
  std::unique_ptr<FileStream> stream() const;
  // Whether the contents go into an unnamed file (nothing left by a kill).
  bool unnamed() const { return unnamed_; }
  void commit();

  // Whether unnamed files are tried (true unless changed): tests turn them
  // off to try the hidden files a file system without them gets.
  static void useUnnamedFiles(bool allowed);

 private:
  std::string target_;
  std::string file_;  // target_ with its links followed: the file replaced
  std::string tempPath_;
  int fd_ = -1;
  bool unnamed_ = false;
  bool committed_ = false;
  int slot_ = -1;  // the hidden name's record, while it has one
};

}  // namespace kadrix
