// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/JpegTurn.h"

// Standard
#include <algorithm>
#include <array>

// Local
#include "platform/ExifOrientation.h"
#include "platform/JpegAdapters.h"
#include "platform/JpegImage.h"

namespace kadrix {

namespace {

// A transform as the matrix taking a result pixel's coordinates (centred) to
// the source's: src = P * F * dst, P swapping the axes when transposed, F
// the signs of the mirrors.
using Matrix = std::array<int, 4>;  // row-major 2x2

Matrix matrixOf(const JpegTransform& t) {
  const int sx = t.flipX ? -1 : 1, sy = t.flipY ? -1 : 1;
  return t.transpose ? Matrix{0, sy, sx, 0} : Matrix{sx, 0, 0, sy};
}

JpegTransform transformOf(const Matrix& m) {
  JpegTransform t;
  t.transpose = m[0] == 0;
  // F = P * M (P is its own inverse).
  const Matrix f = t.transpose ? Matrix{m[2], m[3], m[0], m[1]} : m;
  t.flipX = f[0] < 0;
  t.flipY = f[3] < 0;
  return t;
}

Matrix times(const Matrix& a, const Matrix& b) {
  return {a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3], a[2] * b[0] + a[3] * b[2],
          a[2] * b[1] + a[3] * b[3]};
}

constexpr int kTooSmall = JERR_IMAGE_TOO_BIG;  // reported as libjpeg's size refusal

struct Geometry {
  JDIMENSION width = 0, height = 0;  // the result's
  // Per component: the source's blocks used across and down (after the
  // trim), in the transposed space (T) the mirrors act in.
  std::array<JDIMENSION, MAX_COMPONENTS> tWidthBlocks{}, tHeightBlocks{};
  std::array<JDIMENSION, MAX_COMPONENTS> dstWidthPadded{}, dstHeightPadded{};
};

JDIMENSION roundUp(JDIMENSION a, JDIMENSION b) { return (a + b - 1) / b * b; }

// Everything below runs between setjmp and the end of the libjpeg work:
// only trivially destructible locals.
int turn(std::span<const uint8_t> bytes, const JpegTransform& t, std::vector<uint8_t>& out, int& width,
         int& height) {
  jpeg_decompress_struct src;
  jpeg_compress_struct dst;
  // One error manager for both: either failing jumps back here.
  jpeg::JpegErrorManager err;
  src.err = jpeg::installErrorManager(err);
  dst.err = src.err;
  // A damaged picture is not turned: its damage would be written in for
  // good, and its coded data may claim far more blocks than it holds.
  err.stopAtDamagedData = true;
  volatile bool dstMade = false;
  if (setjmp(err.jump)) {
    if (dstMade) jpeg_destroy_compress(&dst);
    jpeg_destroy_decompress(&src);
    return err.code ? err.code : JERR_UNKNOWN_MARKER;
  }
  jpeg_create_decompress(&src);
  // Both pictures' coefficients are held whole; a header may claim any size,
  // so what they may take is bounded (past it the library stops with an
  // error, having no backing store).
  src.mem->max_memory_to_use = kTurnMemoryLimit;
  jpeg::setMemorySource(&src, bytes.data(), bytes.size());
  for (int m = 1; m < 16; ++m) {
    if (m != 14) jpeg_save_markers(&src, JPEG_APP0 + m, 0xFFFF);
  }
  jpeg_save_markers(&src, JPEG_COM, 0xFFFF);
  jpeg_read_header(&src, TRUE);

  // The transposed space: its size and MCU.
  const JDIMENSION mcuW = JDIMENSION(src.max_h_samp_factor) * DCTSIZE;
  const JDIMENSION mcuH = JDIMENSION(src.max_v_samp_factor) * DCTSIZE;
  JDIMENSION tW = t.transpose ? src.image_height : src.image_width;
  JDIMENSION tH = t.transpose ? src.image_width : src.image_height;
  const JDIMENSION tMcuW = t.transpose ? mcuH : mcuW;
  const JDIMENSION tMcuH = t.transpose ? mcuW : mcuH;
  if (t.flipX) tW = tW / tMcuW * tMcuW;
  if (t.flipY) tH = tH / tMcuH * tMcuH;
  if (tW == 0 || tH == 0) {
    jpeg_destroy_decompress(&src);
    return kTooSmall;
  }

  // The result's arrays, asked for before the source's are made.
  jvirt_barray_ptr dstArrays[MAX_COMPONENTS] = {};
  JDIMENSION tWB[MAX_COMPONENTS] = {}, tHB[MAX_COMPONENTS] = {};
  for (int ci = 0; ci < src.num_components; ++ci) {
    const jpeg_component_info& c = src.comp_info[ci];
    const int tHs = t.transpose ? c.v_samp_factor : c.h_samp_factor;  // the result's samp factors
    const int tVs = t.transpose ? c.h_samp_factor : c.v_samp_factor;
    const int tMaxH = t.transpose ? src.max_v_samp_factor : src.max_h_samp_factor;
    const int tMaxV = t.transpose ? src.max_h_samp_factor : src.max_v_samp_factor;
    tWB[ci] = (tW * JDIMENSION(tHs) + JDIMENSION(tMaxH) * DCTSIZE - 1) / (JDIMENSION(tMaxH) * DCTSIZE);
    tHB[ci] = (tH * JDIMENSION(tVs) + JDIMENSION(tMaxV) * DCTSIZE - 1) / (JDIMENSION(tMaxV) * DCTSIZE);
    dstArrays[ci] = (*src.mem->request_virt_barray)(reinterpret_cast<j_common_ptr>(&src), JPOOL_IMAGE, FALSE,
                                                    roundUp(tWB[ci], JDIMENSION(tHs)),
                                                    roundUp(tHB[ci], JDIMENSION(tVs)), JDIMENSION(tVs));
  }
  jvirt_barray_ptr* srcArrays = jpeg_read_coefficients(&src);

  jpeg_create_compress(&dst);
  dstMade = true;
  jpeg_copy_critical_parameters(&src, &dst);
  dst.image_width = tW;
  dst.image_height = tH;
  if (t.transpose) {
    for (int ci = 0; ci < dst.num_components; ++ci) {
      std::swap(dst.comp_info[ci].h_samp_factor, dst.comp_info[ci].v_samp_factor);
    }
    // The coefficients are stored quantised: their tables turn with them.
    for (JQUANT_TBL* table : dst.quant_tbl_ptrs) {
      if (table == nullptr) continue;
      for (int v = 0; v < DCTSIZE; ++v) {
        for (int u = v + 1; u < DCTSIZE; ++u)
          std::swap(table->quantval[v * DCTSIZE + u], table->quantval[u * DCTSIZE + v]);
      }
    }
  }
  if (jpeg_has_multiple_scans(&src)) jpeg_simple_progression(&dst);
  dst.optimize_coding = TRUE;

  for (int ci = 0; ci < src.num_components; ++ci) {
    const jpeg_component_info& c = src.comp_info[ci];
    const JDIMENSION rows = roundUp(tHB[ci], JDIMENSION(t.transpose ? c.h_samp_factor : c.v_samp_factor));
    const JDIMENSION cols = roundUp(tWB[ci], JDIMENSION(t.transpose ? c.v_samp_factor : c.h_samp_factor));
    // The source's blocks, in its own rows and columns (padded as libjpeg
    // made them).
    const JDIMENSION srcRows = roundUp(c.height_in_blocks, JDIMENSION(c.v_samp_factor));
    const JDIMENSION srcCols = roundUp(c.width_in_blocks, JDIMENSION(c.h_samp_factor));
    for (JDIMENSION by = 0; by < rows; ++by) {
      JBLOCKARRAY dstRow =
          (*src.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&src), dstArrays[ci], by, 1, TRUE);
      for (JDIMENSION bx = 0; bx < cols; ++bx) {
        JCOEF* d = dstRow[0][bx];
        // The block in the transposed space, mirrored where asked (only
        // within the blocks used: the padding past them stays as it is).
        JDIMENSION tx = bx, ty = by;
        if (t.flipX && bx < tWB[ci]) tx = tWB[ci] - 1 - bx;
        if (t.flipY && by < tHB[ci]) ty = tHB[ci] - 1 - by;
        const JDIMENSION sRow = t.transpose ? tx : ty;
        const JDIMENSION sCol = t.transpose ? ty : tx;
        if (sRow >= srcRows || sCol >= srcCols) {
          std::fill(d, d + DCTSIZE2, JCOEF{0});
          continue;
        }
        JBLOCKARRAY srcRow = (*src.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&src),
                                                            srcArrays[ci], sRow, 1, FALSE);
        const JCOEF* s = srcRow[0][sCol];
        for (int v = 0; v < DCTSIZE; ++v) {
          for (int u = 0; u < DCTSIZE; ++u) {
            JCOEF value = t.transpose ? s[u * DCTSIZE + v] : s[v * DCTSIZE + u];
            if ((t.flipX && (u & 1)) != (t.flipY && (v & 1))) value = JCOEF(-value);
            d[v * DCTSIZE + u] = value;
          }
        }
      }
    }
  }

  jpeg::setVectorDestination(&dst, out);
  jpeg_write_coefficients(&dst, dstArrays);
  for (jpeg_saved_marker_ptr m = src.marker_list; m != nullptr; m = m->next) {
    if (m->marker == JPEG_APP0 + 1) setOrientationInExif(std::span<uint8_t>(m->data, m->data_length), 1);
    jpeg_write_marker(&dst, m->marker, m->data, m->data_length);
  }
  jpeg_finish_compress(&dst);
  jpeg_destroy_compress(&dst);
  jpeg_finish_decompress(&src);
  jpeg_destroy_decompress(&src);
  width = int(tW);
  height = int(tH);
  return 0;
}

}  // namespace

JpegTransform JpegTransform::upright(int orientation) {
  switch (orientation) {
    case 2:
      return {false, true, false};
    case 3:
      return {false, true, true};
    case 4:
      return {false, false, true};
    case 5:
      return {true, false, false};
    case 6:
      return quarterTurn(true);
    case 7:
      return {true, true, true};
    case 8:
      return quarterTurn(false);
    default:
      return {};
  }
}

JpegTransform JpegTransform::then(const JpegTransform& first, const JpegTransform& second) {
  // src = M_first * mid, mid = M_second * dst.
  return transformOf(times(matrixOf(first), matrixOf(second)));
}

TurnedJpeg transformJpeg(std::span<const uint8_t> bytes, const JpegTransform& transform) {
  TurnedJpeg result;
  const int code = turn(bytes, transform, result.bytes, result.width, result.height);
  if (code != 0) throw EJpegError(code);
  return result;
}

}  // namespace kadrix
