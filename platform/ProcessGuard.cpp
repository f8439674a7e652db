// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ProcessGuard.h"

#include <sys/prctl.h>

namespace kadrix {

bool setProcessDumpable(bool dumpable) { return ::prctl(PR_SET_DUMPABLE, dumpable ? 1 : 0, 0, 0, 0) == 0; }

// The call returns the flag itself; 0, 2 or a failed call's -1 all read as false.
bool processDumpable() { return ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 1; }

}  // namespace kadrix
