// SPDX-License-Identifier: GPL-3.0-or-later
// EOperationCancelled: long work stopped because its progress hook said so.
//
// Raised by ProgressStream and by the codec and cipher routines when their
// progress hook returns false. The caller asked for the stop, so it is never
// a failure to report: the container lets it through untouched (it is not
// taken for damage), and the window commands end silently on it.
#pragma once

#include "platform/Exceptions.h"

namespace kadrix {

class EOperationCancelled : public Exception {
 public:
  EOperationCancelled() : Exception("Operation cancelled") {}
};

}  // namespace kadrix
