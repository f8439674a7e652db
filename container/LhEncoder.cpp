#include "container/QuavStreamRoutines.h"

#include "platform/Exceptions.h"

namespace kadrix::QuavStreamRoutines {

void CompressStream(Stream&, Stream&) { throw Exception("CompressStream: not built yet"); }

}  // namespace kadrix::QuavStreamRoutines
