// SPDX-License-Identifier: GPL-3.0-or-later
// ProcessGuard: whether the process may be dumped. A process that is not
// dumpable leaves no core file and cannot be traced or read through /proc by
// other processes of the same user that lack the privilege to do so; the
// program makes itself so while it holds decrypted pictures.
#pragma once

namespace kadrix {

// Sets the process's dumpable flag; false where the system refuses.
bool setProcessDumpable(bool dumpable);
// The process's dumpable flag as the system has it.
bool processDumpable();

}  // namespace kadrix
