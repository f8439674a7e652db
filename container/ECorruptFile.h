// SPDX-License-Identifier: GPL-3.0-or-later
// ECorruptFile: data that cannot be decoded.
//
// It says which layer refused the data. Its message is the table's text for
// that layer (platform/Messages.h): the container's "Plik jest uszkodzony.",
// the decompressor's "Compressed file is corrupt". A load through the
// container turns the cipher's and the codec's refusals into its own, so a
// caller of the container sees the Container layer only; the inner package's
// checks raise the Package layer (store/PackageErrors.h, with the fault).
#pragma once

#include "platform/Exceptions.h"

namespace kadrix {

enum class CorruptLayer {
  Container,  // flag bytes, signature or entries of a container file
  Cipher,     // a deciphered stream whose padding count cannot be right
  Codec,      // a compressed stream that cannot be decoded
  Package,    // an inner package whose counts, names or ranges do not fit
  Sealed,     // a sealed payload that does not open (wrong key or any change)
};

class ECorruptFile : public Exception {
 public:
  explicit ECorruptFile(CorruptLayer layer);
  CorruptLayer layer() const { return layer_; }

 protected:
  ECorruptFile(CorruptLayer layer, const std::string& message);

 private:
  CorruptLayer layer_;
};

}  // namespace kadrix
