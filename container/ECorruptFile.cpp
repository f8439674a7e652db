// SPDX-License-Identifier: GPL-3.0-or-later
#include "container/ECorruptFile.h"

#include "platform/Messages.h"

namespace kadrix {

namespace {

// Sealed, Package and any value outside the enum fall back to the container's text.
const char* messageFor(CorruptLayer layer) {
  switch (layer) {
    case CorruptLayer::Container:
      return Messages::kFileCorrupt;
    case CorruptLayer::Cipher:
      return Messages::kCannotDecrypt;
    case CorruptLayer::Codec:
      return Messages::kCompressedCorrupt;
    case CorruptLayer::Sealed:
    case CorruptLayer::Package:
      break;
  }
  return Messages::kFileCorrupt;
}

}  // namespace

ECorruptFile::ECorruptFile(CorruptLayer layer) : Exception(messageFor(layer)), layer_(layer) {}

// Unlike the public constructor, this one lets a subclass give its own message while keeping the
// layer.
ECorruptFile::ECorruptFile(CorruptLayer layer, const std::string& message)
    : Exception(message), layer_(layer) {}

}  // namespace kadrix
