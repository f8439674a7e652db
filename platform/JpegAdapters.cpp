// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/JpegAdapters.h"

#include <new>

namespace kadrix::jpeg {

namespace {

// --- Error manager ---------------------------------------------------------

[[noreturn]] void errorExit(j_common_ptr cinfo) {
  // cinfo->err points at the pub of the JpegErrorManager that installErrorManager set up; the
  // error code is kept for the caller.
  auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  manager->code = manager->pub.msg_code;
  // Jumps back to where the caller set manager->jump, since libjpeg's error_exit must not return.
  std::longjmp(manager->jump, 1);
}

// Nothing is printed.
void outputMessage(j_common_ptr) {}

void emitMessage(j_common_ptr cinfo, int level) {
  // Negative levels are warnings; levels of 0 and above are trace messages and are ignored.
  if (level >= 0) return;  // trace messages
  auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  ++manager->warnings;
  manager->lastWarning = manager->pub.msg_code;
  const int code = manager->pub.msg_code;
  // These codes mean the compressed data is cut off or corrupt.
  const bool damagedData = code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_HUFF_BAD_CODE ||
                           code == JWRN_MUST_RESYNC || code == JWRN_NOT_SEQUENTIAL ||
                           code == JWRN_BOGUS_PROGRESSION;
  // stopAtWarning ends decoding at any warning, and stopAtDamagedData only at these codes;
  // otherwise the warning is only counted and decoding goes on.
  if (manager->stopAtWarning || (manager->stopAtDamagedData && damagedData)) {
    manager->code = manager->pub.msg_code;
    std::longjmp(manager->jump, 1);
  }
}

// --- Memory source ---------------------------------------------------------

const JOCTET kFakeEoi[2] = {0xFF, JPEG_EOI};

void initSource(j_decompress_ptr) {}

boolean fillInputBuffer(j_decompress_ptr cinfo) {
  // The whole block was handed over at once: running dry means the data ends
  // early. Give libjpeg an EOI marker so it ends cleanly (with a warning).
  WARNMS(cinfo, JWRN_JPEG_EOF);
  cinfo->src->next_input_byte = kFakeEoi;
  cinfo->src->bytes_in_buffer = 2;
  return TRUE;
}

void skipInputData(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  // Past the end, each refill gives the 2-byte EOI again: with 5 bytes left, skipping 10 uses the
  // 5, two whole EOIs and 1 byte of a third, with a warning for each refill.
  while (count > static_cast<long>(src->bytes_in_buffer)) {
    count -= static_cast<long>(src->bytes_in_buffer);
    fillInputBuffer(cinfo);
  }
  src->next_input_byte += count;
  src->bytes_in_buffer -= static_cast<size_t>(count);
}

void termSource(j_decompress_ptr) {}

// --- Vector destination ----------------------------------------------------

struct VectorDestination {
  jpeg_destination_mgr pub;
  std::vector<uint8_t>* out;
};

// The buffer grows by doubling: 64 KiB, 128 KiB, 256 KiB and so on.
constexpr size_t kFirstBlock = 64 * 1024;

// bad_alloc becomes false so that the failure leaves through ERREXIT rather than as a C++
// exception through libjpeg's frames.
bool growTo(std::vector<uint8_t>& out, size_t size) {
  try {
    out.resize(size);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void initDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
  if (!growTo(*dest->out, kFirstBlock)) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
  dest->pub.next_output_byte = dest->out->data();
  dest->pub.free_in_buffer = dest->out->size();
}

boolean emptyOutputBuffer(j_compress_ptr cinfo) {
  // libjpeg calls this only when the whole buffer is full.
  auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
  // The buffer is full, so its size is the count of bytes written.
  const size_t used = dest->out->size();
  if (!growTo(*dest->out, used * 2)) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
  dest->pub.next_output_byte = dest->out->data() + used;
  dest->pub.free_in_buffer = dest->out->size() - used;
  return TRUE;
}

void termDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
  // Trims the unwritten tail so that out holds exactly the compressed bytes.
  dest->out->resize(dest->out->size() - dest->pub.free_in_buffer);
}

}  // namespace

jpeg_error_mgr* installErrorManager(JpegErrorManager& manager) {
  jpeg_error_mgr* err = jpeg_std_error(&manager.pub);
  err->error_exit = errorExit;
  err->output_message = outputMessage;
  err->emit_message = emitMessage;
  // Counters and stop flags are reset, so a reused manager starts clean.
  manager.code = manager.warnings = manager.lastWarning = 0;
  manager.stopAtWarning = false;
  manager.stopAtDamagedData = false;
  return err;
}

void setMemorySource(j_decompress_ptr cinfo, const uint8_t* data, size_t size) {
  // An empty block is an error at once, before anything reads it.
  if (size == 0) ERREXIT(cinfo, JERR_INPUT_EMPTY);
  // The source is allocated from libjpeg's permanent pool once per cinfo and reused by later
  // calls; it lives until the object is destroyed.
  if (cinfo->src == nullptr) {
    cinfo->src = static_cast<jpeg_source_mgr*>((*cinfo->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(jpeg_source_mgr)));
  }
  jpeg_source_mgr* src = cinfo->src;
  src->init_source = initSource;
  src->fill_input_buffer = fillInputBuffer;
  src->skip_input_data = skipInputData;
  // Uses libjpeg's own resynchronisation at restart markers.
  src->resync_to_restart = jpeg_resync_to_restart;
  src->term_source = termSource;
  src->next_input_byte = data;
  src->bytes_in_buffer = size;
}

void setVectorDestination(j_compress_ptr cinfo, std::vector<uint8_t>& out) {
  // The block is sized for VectorDestination, whose pub comes first so that cinfo->dest can be
  // cast back to it.
  if (cinfo->dest == nullptr) {
    cinfo->dest = static_cast<jpeg_destination_mgr*>((*cinfo->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(VectorDestination)));
  }
  auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
  dest->pub.init_destination = initDestination;
  dest->pub.empty_output_buffer = emptyOutputBuffer;
  dest->pub.term_destination = termDestination;
  dest->out = &out;
  // out starts empty, and initDestination gives it its first block.
  out.clear();
}

}  // namespace kadrix::jpeg
