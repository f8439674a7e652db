// Exceptions shared by every layer.
//
// Every error that can reach the user derives from kadrix::Exception, whose
// message is already the text to show. Stream errors name the stream
// operation (and, for files, the file and the cause).
#pragma once

#include <stdexcept>
#include <string>

namespace kadrix {

class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Base of every byte-stream failure.
class EStreamError : public Exception {
 public:
  using Exception::Exception;
};

// A counted read found fewer bytes than it asked for.
class EReadError : public EStreamError {
 public:
  EReadError() : EStreamError("Stream read error") {}
  using EStreamError::EStreamError;
};

// A write could not be completed (disk full, stream cannot grow, ...).
class EWriteError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

// A file could not be opened for reading. The message names the file and the cause.
class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

// A file could not be created. The message names the file and the cause.
class EFCreateError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

}  // namespace kadrix
