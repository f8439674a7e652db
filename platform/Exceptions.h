// SPDX-License-Identifier: GPL-3.0-or-later
// Exceptions shared by every layer.
//
// Every error that can reach the user derives from kadrix::Exception. An
// exception is a kind: its class says what went wrong, its fields say where
// (a stream error's operation, file and system error number). Its message is
// the table's text for that kind (platform/Messages.h), so a what() that is
// shown as it is already speaks the user's language; the edges that need
// other words pick them from the same table by kind, never by reading what().
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace kadrix {

class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Bytes to be saved do not fit the signed 32-bit size field that must state
// their count (an entry, a compressed block, an inner package); raised before
// anything is written. size() is the count that did not fit.
class ETooLarge : public Exception {
 public:
  explicit ETooLarge(int64_t size);
  int64_t size() const { return size_; }

 private:
  int64_t size_;
};

// What a byte stream or a file was being asked to do when it failed.
enum class StreamOp {
  Open,         // open an existing file
  Create,       // create (or truncate) a file
  Read,         // read bytes
  Write,        // write bytes, grow, truncate, flush or close
  Delete,       // remove a file
  CreateFolder  // make a folder
};

// Base of every byte-stream and file failure. path() is empty for a stream
// in memory; error() is the system's error number (errno), 0 when the system
// reported nothing (a stream in memory, or bytes that are simply not there).
class EStreamError : public Exception {
 public:
  StreamOp operation() const { return operation_; }
  const std::string& path() const { return path_; }
  int error() const { return error_; }

 protected:
  EStreamError(StreamOp operation, std::string path, int error, const std::string& message);

 private:
  StreamOp operation_;
  std::string path_;
  int error_;
};

// A counted read found fewer bytes than it asked for: the data is cut off.
// Nothing failed in the system; the stream or the file simply ends too early.
class EReadError : public EStreamError {
 public:
  EReadError();
  explicit EReadError(std::string path);
};

// The system refused to read a file that is open (a failing disk, EIO, ...):
// unlike EReadError the bytes may well be there.
class EFReadError : public EStreamError {
 public:
  EFReadError(std::string path, int error);
};

// A file held open to be read where its bytes lie was changed in place by
// another program: its bytes are no longer those that were read from it.
class EFileChanged : public EStreamError {
 public:
  explicit EFileChanged(std::string path);
};

// A write could not be completed (disk full, stream cannot grow, ...). The
// operation is Write, or Delete / CreateFolder for those file-system changes.
class EWriteError : public EStreamError {
 public:
  EWriteError(std::string path, int error, StreamOp operation = StreamOp::Write);
};

// A file could not be opened for reading.
class EFOpenError : public EStreamError {
 public:
  EFOpenError(std::string path, int error);
};

// A file could not be created.
class EFCreateError : public EStreamError {
 public:
  EFCreateError(std::string path, int error);
};

}  // namespace kadrix
