#include "container/QuavStreamRoutines.h"

#include "platform/Exceptions.h"

namespace kadrix::QuavStreamRoutines {

void DecompressStream(Stream&, Stream&) { throw Exception("DecompressStream: not built yet"); }

}  // namespace kadrix::QuavStreamRoutines
