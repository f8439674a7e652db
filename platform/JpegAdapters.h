// SPDX-License-Identifier: GPL-3.0-or-later
// The two adapters through which Kadrix talks to libjpeg, and nothing else.
//
// JpegErrorManager: error_exit records the message code and longjmps back to
// the frame that armed `jump` with setjmp; warnings are counted and their
// last code kept, but nothing is printed (libjpeg goes on after them), unless
// stopAtWarning asks that the first one end the work like an error. The caller turns a jump into
// EJpegError in its own C++ frame, so no exception ever passes through libjpeg's frames.
//
// Memory source and vector destination: the decoder reads from one block of
// bytes (an empty block fails with JERR_INPUT_EMPTY, a block that ends early
// gets an EOI marker inserted, as libjpeg's own sources do); the encoder
// writes into a std::vector that grows as needed (a failed allocation becomes
// JERR_OUT_OF_MEMORY).
//
// Internal to platform/: only JpegImage.cpp and JpegTurn.cpp include this header.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace kadrix::jpeg {

struct JpegErrorManager {
  jpeg_error_mgr pub;  // first, so libjpeg's pointer is also ours
  std::jmp_buf jump;
  int code = 0;         // the message code of the failure
  int warnings = 0;     // warnings met (damaged data libjpeg went past)
  int lastWarning = 0;  // the message code of the last one
  // Set before decoding: the first warning ends the decompression as a
  // failure with the warning's code, as error_exit does.
  bool stopAtWarning = false;
  // The same for the warnings that say the coded data is damaged (cut short,
  // ended by a marker, bad codes, restart markers out of order, scans out
  // of order), where libjpeg would fill the rest of the picture with empty
  // blocks: a few bytes claiming a large picture would cost as much work as
  // the picture. The others (stray bytes between markers, odd metadata) go
  // on being counted.
  bool stopAtDamagedData = false;
};

// Installs the manager as cinfo's error handler; call before jpeg_create_*.
jpeg_error_mgr* installErrorManager(JpegErrorManager& manager);

// Reads from [data, data + size); the block must outlive the decompression.
void setMemorySource(j_decompress_ptr cinfo, const uint8_t* data, size_t size);

// Writes into out (cleared first); out must outlive the compression. The
// vector is trimmed to the bytes written when jpeg_finish_compress returns.
void setVectorDestination(j_compress_ptr cinfo, std::vector<uint8_t>& out);

}  // namespace kadrix::jpeg
