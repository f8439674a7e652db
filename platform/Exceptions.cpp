// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Exceptions.h"

#include <utility>

#include "platform/Messages.h"

namespace kadrix {

// The message is taken from the table by size, and size_ keeps the count for callers that word it
// otherwise.
ETooLarge::ETooLarge(int64_t size) : Exception(Messages::tooLarge(size)), size_(size) {}

// path can be moved into its field here because message was already built from it.
EStreamError::EStreamError(StreamOp operation, std::string path, int error, const std::string& message)
    : Exception(message), operation_(operation), path_(std::move(path)), error_(error) {}

EReadError::EReadError() : EStreamError(StreamOp::Read, {}, 0, Messages::kDataCutOff) {}

// path is copied, not moved, into the base, because the message argument reads it as well and the
// order in which arguments are evaluated is unspecified.
EReadError::EReadError(std::string path)
    : EStreamError(StreamOp::Read, path, 0, Messages::cutOffFile(path)) {}

EFReadError::EFReadError(std::string path, int error)
    : EStreamError(StreamOp::Read, path, error, Messages::fileError(StreamOp::Read, path, error)) {}

EFileChanged::EFileChanged(std::string path)
    : EStreamError(StreamOp::Read, path, 0, Messages::fileChanged(path)) {}

// operation goes into both the field and the message, so a failed delete or folder creation keeps
// its kind.
EWriteError::EWriteError(std::string path, int error, StreamOp operation)
    : EStreamError(operation, path, error, Messages::fileError(operation, path, error)) {}

EFOpenError::EFOpenError(std::string path, int error)
    : EStreamError(StreamOp::Open, path, error, Messages::fileError(StreamOp::Open, path, error)) {}

EFCreateError::EFCreateError(std::string path, int error)
    : EStreamError(StreamOp::Create, path, error, Messages::fileError(StreamOp::Create, path, error)) {}

}  // namespace kadrix
