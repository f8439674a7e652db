// SPDX-License-Identifier: GPL-3.0-or-later
#include "container/EWeakKey.h"

#include "platform/Messages.h"

namespace kadrix {

// Both exceptions take a fixed text from the message table.
EWeakKey::EWeakKey() : Exception(Messages::kRefusedKey) {}

EKeyWithoutBytes::EKeyWithoutBytes() : Exception(Messages::kKeyWithoutBytes) {}

}  // namespace kadrix
