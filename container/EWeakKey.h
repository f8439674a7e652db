// SPDX-License-Identifier: GPL-3.0-or-later
// Keys the cipher cannot use.
//
// EWeakKey: keying left an S-box with two equal entries. Raised when saving,
// so that nothing is written as if it were encrypted; a load goes on with
// such a key (files saved that way hold their payload unenciphered).
// EKeyWithoutBytes: the key's length modulo 256 is 0 (an empty key), so
// there is nothing to key with. Both carry the table's text as message.
#pragma once

#include "platform/Exceptions.h"

namespace kadrix {

class EWeakKey : public Exception {
 public:
  EWeakKey();
};

class EKeyWithoutBytes : public Exception {
 public:
  EKeyWithoutBytes();
};

}  // namespace kadrix
