// SPDX-License-Identifier: GPL-3.0-or-later
// The compressor before its speed-up, as the reference the fast encoder must
// match byte for byte (same contract as CompressStream).
#pragma once

namespace kadrix {
class Stream;
}

namespace kadrix::test {

void referenceCompressStream(Stream& source, Stream& dest);

}  // namespace kadrix::test
