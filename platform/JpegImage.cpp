// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/JpegImage.h"
#include "platform/LocalPath.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <new>
#include <utility>

#include "platform/BgrRows.h"
#include "platform/ExifOrientation.h"
#include "platform/FileStream.h"

#include "platform/JpegAdapters.h"
#include "platform/Messages.h"
#include "platform/Stream.h"

namespace kadrix {

namespace {

// A decoded picture larger than this many pixels is refused before any
// memory is taken for it (a damaged header can claim 65500 x 65500).
constexpr int64_t kMaxPixels = int64_t{1} << 28;
constexpr int kRowsPerCall = 16;
constexpr int kBandRows = JpegBandRows;

// Counts the start-of-scan markers, walking the marker segments and skipping
// the entropy-coded data after each scan. Stops quietly at anything odd: the
// count only feeds the progressive flag.
int countScans(std::span<const uint8_t> b) {
  const size_t n = b.size();
  if (n < 4 || b[0] != 0xFF || b[1] != 0xD8) return 0;
  int scans = 0;
  size_t i = 2;
  while (i < n) {
    if (b[i] != 0xFF) {  // stray bytes: look for the next marker, as decoders do
      const void* ff = std::memchr(b.data() + i, 0xFF, n - i);
      if (!ff) break;
      i = static_cast<size_t>(static_cast<const uint8_t*>(ff) - b.data());
    }
    while (i < n && b[i] == 0xFF) ++i;  // fill bytes
    if (i >= n) break;
    const uint8_t marker = b[i++];
    if (marker == 0xD9) break;                                           // EOI
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (i + 2 > n) break;
    const size_t length = (static_cast<size_t>(b[i]) << 8) | b[i + 1];
    if (length < 2) break;
    i += length;
    if (marker != 0xDA) continue;
    ++scans;
    // Entropy-coded data: 0xFF is followed by 0x00 (a stuffed byte) or a
    // restart marker; anything else ends the scan.
    while (i < n) {
      const void* ff = std::memchr(b.data() + i, 0xFF, n - i);
      if (!ff) {
        i = n;
        break;
      }
      i = static_cast<size_t>(static_cast<const uint8_t*>(ff) - b.data());
      if (i + 1 >= n) {
        i = n;
        break;
      }
      const uint8_t next = b[i + 1];
      if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
        i += 2;
        continue;
      }
      break;
    }
  }
  return scans;
}

QVector<QRgb> grayTable() {
  QVector<QRgb> table(256);
  for (int i = 0; i < 256; ++i) table[i] = qRgb(i, i, i);
  return table;
}

// CMYK rows to BGR. Adobe's encoder stores the inks inverted (255 = no ink).
void cmykRowToBgr(const uint8_t* in, uint8_t* out, int width, bool inverted) {
  for (int x = 0; x < width; ++x, in += 4, out += 3) {
    int c = in[0], m = in[1], y = in[2], k = in[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    out[0] = static_cast<uint8_t>((y * k + 127) / 255);
    out[1] = static_cast<uint8_t>((m * k + 127) / 255);
    out[2] = static_cast<uint8_t>((c * k + 127) / 255);
  }
}

struct HeaderInfo {
  int width = 0;
  int height = 0;
  bool grayscale = false;
};

// Each routine below arms setjmp first and returns the libjpeg message code
// (0 on success); only trivially destructible locals live across libjpeg
// calls. The C++ callers throw.

int readHeaderInto(std::span<const uint8_t> bytes, HeaderInfo& info) {
  jpeg_decompress_struct cinfo;
  jpeg::JpegErrorManager err;
  cinfo.err = jpeg::installErrorManager(err);
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return err.code ? err.code : JERR_UNKNOWN_MARKER;
  }
  jpeg_create_decompress(&cinfo);
  jpeg::setMemorySource(&cinfo, bytes.data(), bytes.size());
  jpeg_read_header(&cinfo, TRUE);
  info.width = static_cast<int>(cinfo.image_width);
  info.height = static_cast<int>(cinfo.image_height);
  info.grayscale = cinfo.jpeg_color_space == JCS_GRAYSCALE;
  jpeg_destroy_decompress(&cinfo);
  return 0;
}

// Decodes bytes from the top down: begin(width, height, gray) once the size
// is known, then either straight into the rows rowsAt gives (kRowsPerCall
// rows per libjpeg call), or band(top, rows, samples) for consecutive bands
// of at most kBandRows rows (BGR, or gray levels) out of one band's buffer.
// Returns 0, libjpeg's error code, or kStopped when begin or band asked to
// stop.
constexpr int kStopped = -1;
struct RowSink {
  std::function<bool(int width, int height, bool gray)> begin;  // false: stop
  std::function<uint8_t*(int y)> rowsAt;                        // empty: rows go to band()
  std::function<bool(int top, int rows, const uint8_t*)> band;  // false: stop
};

bool tryResize(std::vector<uint8_t>& buffer, size_t size) {
  try {
    buffer.resize(size);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// rowBuffer belongs to the caller: nothing changed after setjmp lives in
// this frame.
int readRows(std::span<const uint8_t> bytes, const RowSink& sink, std::vector<uint8_t>& rowBuffer,
             JpegDecodeWarnings& warnings, bool stopAtWarning = false, int scaleDenom = 1) {
  jpeg_decompress_struct cinfo;
  jpeg::JpegErrorManager err;
  cinfo.err = jpeg::installErrorManager(err);
  err.stopAtWarning = stopAtWarning;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    warnings = {err.warnings, err.lastWarning};
    return err.code ? err.code : JERR_UNKNOWN_MARKER;
  }
  jpeg_create_decompress(&cinfo);
  jpeg::setMemorySource(&cinfo, bytes.data(), bytes.size());
  jpeg_read_header(&cinfo, TRUE);

  const bool gray = cinfo.jpeg_color_space == JCS_GRAYSCALE;
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  // Default parameters throughout; only the output order is chosen, BGR being
  // the same samples as the default RGB in the bitmap's order.
  cinfo.out_color_space = gray ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGR;
  if (static_cast<int64_t>(cinfo.image_width) * cinfo.image_height > kMaxPixels) {
    ERREXIT1(&cinfo, JERR_IMAGE_TOO_BIG, static_cast<unsigned>(kMaxPixels));
  }
  // libjpeg's own scaling: the inverse transform makes the smaller picture
  // directly, at a fraction of the work and memory.
  cinfo.scale_num = 1;
  cinfo.scale_denom = static_cast<unsigned>(scaleDenom);
  jpeg_start_decompress(&cinfo);
  const int width = static_cast<int>(cinfo.output_width);
  const int height = static_cast<int>(cinfo.output_height);
  if (!sink.begin(width, height, gray)) {
    jpeg_destroy_decompress(&cinfo);
    warnings = {err.warnings, err.lastWarning};
    return kStopped;
  }
  const size_t outStride = static_cast<size_t>(width) * (gray ? 1 : 3);
  if (!sink.rowsAt) {
    // A band's rows, and for CMYK one row of inks before their conversion.
    const size_t inkRow = cmyk ? static_cast<size_t>(width) * 4 : 0;
    if (!tryResize(rowBuffer, inkRow + outStride * kBandRows)) ERREXIT1(&cinfo, JERR_OUT_OF_MEMORY, 2);
    uint8_t* inks = rowBuffer.data();
    uint8_t* band = rowBuffer.data() + inkRow;
    while (cinfo.output_scanline < cinfo.output_height) {
      const int top = static_cast<int>(cinfo.output_scanline);
      const int rows = std::min(kBandRows, height - top);
      for (int filled = 0; filled < rows;) {
        uint8_t* at = band + outStride * static_cast<size_t>(filled);
        if (cmyk) {
          JSAMPROW row[1] = {inks};
          jpeg_read_scanlines(&cinfo, row, 1);
          cmykRowToBgr(inks, at, width, cinfo.saw_Adobe_marker);
          ++filled;
        } else {
          JSAMPROW rowPointers[kBandRows];
          for (int i = filled; i < rows; ++i)
            rowPointers[i - filled] = band + outStride * static_cast<size_t>(i);
          const auto got = jpeg_read_scanlines(&cinfo, rowPointers, static_cast<JDIMENSION>(rows - filled));
          if (got == 0) ERREXIT(&cinfo, JERR_INPUT_EOF);  // never from a source in memory: no endless loop
          filled += static_cast<int>(got);
        }
      }
      if (!sink.band(top, rows, band)) {
        jpeg_destroy_decompress(&cinfo);
        warnings = {err.warnings, err.lastWarning};
        return kStopped;
      }
    }
  } else if (cmyk) {
    if (!tryResize(rowBuffer, static_cast<size_t>(width) * 4)) ERREXIT1(&cinfo, JERR_OUT_OF_MEMORY, 2);
    JSAMPROW row[1] = {rowBuffer.data()};
    while (cinfo.output_scanline < cinfo.output_height) {
      const int y = static_cast<int>(cinfo.output_scanline);
      jpeg_read_scanlines(&cinfo, row, 1);
      cmykRowToBgr(rowBuffer.data(), sink.rowsAt(y), width, cinfo.saw_Adobe_marker);
    }
  } else {
    JSAMPROW rows[kRowsPerCall];
    while (cinfo.output_scanline < cinfo.output_height) {
      const int y = static_cast<int>(cinfo.output_scanline);
      const int count = std::min(kRowsPerCall, height - y);
      for (int i = 0; i < count; ++i) rows[i] = sink.rowsAt(y + i);
      jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(count));
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  warnings = {err.warnings, err.lastWarning};
  return 0;
}

int encodeRows(int width, int height, BgrRows& rows, bool progressive, std::vector<uint8_t>& out) {
  jpeg_compress_struct cinfo;
  jpeg::JpegErrorManager err;
  cinfo.err = jpeg::installErrorManager(err);
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    return err.code ? err.code : JERR_UNKNOWN_MARKER;
  }
  jpeg_create_compress(&cinfo);
  jpeg::setVectorDestination(&cinfo, out);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);  // YCbCr, JFIF, standard Huffman tables
  jpeg_set_quality(&cinfo, 90, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    const uint8_t* samples = rows.row(static_cast<int>(cinfo.next_scanline));
    if (samples == nullptr) ERREXIT1(&cinfo, JERR_OUT_OF_MEMORY, 3);
    JSAMPROW row[1] = {const_cast<JSAMPLE*>(samples)};
    jpeg_write_scanlines(&cinfo, row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return 0;
}

int encodeInto(const QImage& bitmap, bool progressive, std::vector<uint8_t>& out) {
  BgrRows rows(bitmap);  // set up before setjmp: nothing changed after it lives here
  return encodeRows(bitmap.width(), bitmap.height(), rows, progressive, out);
}

}  // namespace

EJpegError::EJpegError(int code) : Exception(Messages::jpegError(code)), code_(code) {}

void JpegImage::clear() {
  bytes_.clear();
  bytes_.shrink_to_fit();
  width_ = height_ = scanCount_ = 0;
  orientation_ = kOrientationAsStored;
  grayscale_ = false;
}

void JpegImage::loadFromBytes(std::span<const uint8_t> bytes) {
  loadFromBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

void JpegImage::wipe() noexcept {
  if (!bytes_.empty()) ::explicit_bzero(bytes_.data(), bytes_.size());
  *this = JpegImage();
}

void JpegImage::loadFromBytes(std::vector<uint8_t>&& bytes) {
  bytes_ = std::move(bytes);
  width_ = height_ = scanCount_ = 0;
  orientation_ = kOrientationAsStored;
  grayscale_ = false;
  readHeader();
}

void JpegImage::loadFromStream(Stream& source) {
  std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(source.remaining(), 0)));
  source.readBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  loadFromBytes(std::move(bytes));
}

void JpegImage::loadFromFile(const QString& path) {
  FileStream file(localPath(path), FileStream::Mode::Read);
  loadFromStream(file);
}

JpegHeader ReadJpegHeader(std::span<const uint8_t> bytes) {
  HeaderInfo info;
  if (const int code = readHeaderInto(bytes, info)) throw EJpegError(code);
  JpegHeader header;
  header.width = info.width;
  header.height = info.height;
  header.grayscale = info.grayscale;
  header.scanCount = countScans(bytes);
  header.orientation = exifOrientation(bytes);
  return header;
}

void JpegImage::readHeader() {
  const JpegHeader header = ReadJpegHeader(bytes_);
  width_ = header.width;
  height_ = header.height;
  grayscale_ = header.grayscale;
  scanCount_ = header.scanCount;
  progressive_ = header.progressive();
  orientation_ = header.orientation;
}

QImage JpegImage::decode() const {
  QImage image;
  RowSink sink;
  sink.begin = [&image](int width, int height, bool gray) {
    image = QImage(width, height, gray ? QImage::Format_Indexed8 : QImage::Format_BGR888);
    return !image.isNull();
  };
  sink.rowsAt = [&image](int y) { return image.scanLine(y); };
  JpegDecodeWarnings warnings;
  std::vector<uint8_t> rowBuffer;
  const int code = readRows(bytes_, sink, rowBuffer, warnings);
  lastDecodeWarnings_ = warnings.count;
  lastDecodeWarningCode_ = warnings.lastCode;
  if (code == kStopped) throw EJpegError(JERR_OUT_OF_MEMORY);  // no memory for the bitmap
  if (code) throw EJpegError(code);
  if (image.format() == QImage::Format_Indexed8) image.setColorTable(grayTable());
  return image;
}

QImage JpegImage::decodeUpright() const {
  const int o = orientation_;
  if (o < 2 || o > 8) return decode();
  // The rows are put straight into the upright bitmap, a band at a time so
  // that a quarter turn writes runs of pixels, not single ones: no second
  // bitmap is made to turn the first.
  QImage image;
  int width = 0, height = 0, bpp = 3;
  decodeBands(
      [&](int w, int h, bool gray) {
        width = w;
        height = h;
        bpp = gray ? 1 : 3;
        const QSize upright = o >= 5 ? QSize(h, w) : QSize(w, h);
        image = QImage(upright, gray ? QImage::Format_Indexed8 : QImage::Format_BGR888);
        if (image.isNull()) throw EJpegError(JERR_OUT_OF_MEMORY);
      },
      [&](int bandTop, int bandRows, const uint8_t* band) {
        const size_t stride = static_cast<size_t>(width) * bpp;
        for (int i = 0; i < bandRows && o <= 4; ++i) {  // rows stay rows
          const int y = bandTop + i;
          const uint8_t* from = band + stride * i;
          uint8_t* to = image.scanLine(o == 2 ? y : height - 1 - y);
          if (o == 4) {
            std::memcpy(to, from, stride);
          } else {
            for (int x = 0; x < width; ++x)
              std::memcpy(to + static_cast<size_t>(width - 1 - x) * bpp, from + x * bpp, bpp);
          }
        }
        if (o >= 5) {  // rows become columns: stored (x, y) goes to upright (u, v)
          for (int x = 0; x < width; ++x) {
            uint8_t* to = image.scanLine(o == 5 || o == 6 ? x : width - 1 - x);
            for (int i = 0; i < bandRows; ++i) {
              const int y = bandTop + i;
              const int u = o == 5 || o == 8 ? y : height - 1 - y;
              std::memcpy(to + static_cast<size_t>(u) * bpp, band + stride * i + static_cast<size_t>(x) * bpp,
                          bpp);
            }
          }
        }
      });
  if (image.format() == QImage::Format_Indexed8) image.setColorTable(grayTable());
  return image;
}

QSize JpegImage::decodeAndDiscard() const {
  return decodeBands([](int, int, bool) {}, [](int, int, const uint8_t*) {});
}

QSize JpegImage::decodeRows(const RowsBegin& begin, const RowTaker& row) const {
  size_t stride = 0;
  return decodeBands(
      [&](int width, int height, bool gray) {
        stride = static_cast<size_t>(width) * (gray ? 1 : 3);
        begin(width, height, gray);
      },
      [&](int top, int rows, const uint8_t* samples) {
        for (int i = 0; i < rows; ++i) row(top + i, samples + stride * static_cast<size_t>(i));
      });
}

QSize JpegImage::decodeBands(const RowsBegin& begin, const BandTaker& band) const {
  JpegDecodeWarnings warnings;
  const QSize size = DecodeJpegBands(bytes_, begin, band, &warnings);
  lastDecodeWarnings_ = warnings.count;
  lastDecodeWarningCode_ = warnings.lastCode;
  return size;
}

QSize DecodeJpegBands(std::span<const uint8_t> bytes, const JpegImage::RowsBegin& begin,
                      const JpegImage::BandTaker& band, JpegDecodeWarnings* warningsOut, int scaleDenom) {
  // What begin or band raise is kept here, outside the frame that libjpeg may
  // jump into, and raised again once libjpeg has let go of everything.
  std::exception_ptr raised;
  QSize size;
  RowSink sink;
  sink.begin = [&](int width, int height, bool gray) {
    size = QSize(width, height);
    try {
      begin(width, height, gray);
      return true;
    } catch (...) {
      raised = std::current_exception();
      return false;
    }
  };
  sink.band = [&](int top, int rows, const uint8_t* samples) {
    try {
      band(top, rows, samples);
      return true;
    } catch (...) {
      raised = std::current_exception();
      return false;
    }
  };
  JpegDecodeWarnings warnings;
  std::vector<uint8_t> rowBuffer;
  const int code = readRows(bytes, sink, rowBuffer, warnings, false, scaleDenom);
  if (warningsOut) *warningsOut = warnings;
  if (raised) std::rethrow_exception(raised);
  if (code) throw EJpegError(code);
  return size;
}

QSize JpegScaledSize(int width, int height, int scaleDenom) {
  const auto up = [scaleDenom](int n) {
    return static_cast<int>((int64_t{n} + scaleDenom - 1) / scaleDenom);
  };
  return QSize(up(width), up(height));
}

int JpegScaleDenomFor(int width, int height, QSize wanted) {
  for (const int denom : {8, 4, 2}) {
    const QSize scaled = JpegScaledSize(width, height, denom);
    if (scaled.width() >= wanted.width() && scaled.height() >= wanted.height()) return denom;
  }
  return 1;
}

bool JpegImage::decodesCleanly() const {
  RowSink sink;
  sink.begin = [](int, int, bool) { return true; };
  sink.band = [](int, int, const uint8_t*) { return true; };
  JpegDecodeWarnings warnings;
  std::vector<uint8_t> rowBuffer;
  const int code = readRows(bytes_, sink, rowBuffer, warnings, true);
  lastDecodeWarnings_ = warnings.count;
  lastDecodeWarningCode_ = warnings.lastCode;
  return code == 0 && warnings.count == 0;
}

int DecodeJpegCleanly(std::span<const uint8_t> bytes, JpegDecodeWarnings* warningsOut) {
  RowSink sink;
  sink.begin = [](int, int, bool) { return true; };
  sink.band = [](int, int, const uint8_t*) { return true; };
  JpegDecodeWarnings warnings;
  std::vector<uint8_t> rowBuffer;
  const int code = readRows(bytes, sink, rowBuffer, warnings, true);
  if (warningsOut) *warningsOut = warnings;
  return code;
}

void JpegImage::encode(const QImage& bitmap) {
  std::vector<uint8_t> out;
  if (const int code = encodeInto(bitmap, progressive_, out)) throw EJpegError(code);
  bytes_ = std::move(out);
  width_ = bitmap.width();
  height_ = bitmap.height();
  grayscale_ = false;
  scanCount_ = 0;
  orientation_ = kOrientationAsStored;
}

void JpegImage::saveToStream(Stream& out) const {
  out.write(bytes_.data(), static_cast<int64_t>(bytes_.size()));
}

}  // namespace kadrix
