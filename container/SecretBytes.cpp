// SPDX-License-Identifier: GPL-3.0-or-later
#include "container/SecretBytes.h"

// Libraries
#include <sodium.h>

namespace kadrix {

void WipeSecret(std::string& secret) {
  // The whole capacity: bytes of a longer earlier value may linger past size.
  secret.resize(secret.capacity());
  sodium_memzero(secret.data(), secret.size());
  secret.clear();
}

}  // namespace kadrix
