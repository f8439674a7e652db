// SPDX-License-Identifier: GPL-3.0-or-later
// CompressStream and DecompressStream with a progress hook: the codec reads
// its source through a ProgressStream, which hands on the same bytes.
#include "container/ProgressStream.h"
#include "container/QuavStreamRoutines.h"
#include "platform/MemoryStream.h"

namespace kadrix::QuavStreamRoutines {

void CompressStream(Stream& source, Stream& dest, const ProgressHook* progress) {
  if (progress == nullptr || !*progress) {
    CompressStream(source, dest);
    return;
  }
  ProgressStream watched(source, *progress, source.size() - source.position());
  CompressStream(watched, dest);
  watched.finish();
}

void DecompressStream(Stream& source, Stream& dest, const ProgressHook* progress) {
  if (progress == nullptr || !*progress) {
    DecompressStream(source, dest);
    return;
  }
  ProgressStream watched(source, *progress, source.size() - source.position());
  DecompressStream(watched, dest);
  watched.finish();
}

void DecompressInto(Stream& source, MemoryStream& dest, const ProgressHook* progress) {
  if (progress == nullptr || !*progress) {
    DecompressInto(source, dest);
    return;
  }
  ProgressStream watched(source, *progress, source.size() - source.position());
  DecompressInto(watched, dest);
  watched.finish();
}

}  // namespace kadrix::QuavStreamRoutines
