// ECorruptFile: data that cannot be decoded.
//
// The container raises it with "Plik jest uszkodzony."; the decompressor raises
// it with "Compressed file is corrupt"; the store raises it for a damaged inner
// package, with a message naming the fault. It carries nothing but its message.
#pragma once

#include "platform/Exceptions.h"

namespace kadrix {

class ECorruptFile : public Exception {
 public:
  using Exception::Exception;
};

// The cipher refused a key (keying produced an S-box with two equal entries).
// Raised when saving, so that nothing is written as if it were encrypted.
class EWeakKey : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace kadrix
