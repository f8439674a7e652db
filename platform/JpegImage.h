// SPDX-License-Identifier: GPL-3.0-or-later
// JpegImage: one JPEG picture, kept as its compressed bytes, over libjpeg.
//
// Loading keeps the bytes exactly as given and reads the header at once
// (width, height, grayscale, number of scans); the progressive flag is then
// set to "more than one scan". decode() decompresses at full scale with the
// default parameters into a 24-bit BGR bitmap (QImage::Format_BGR888), or into
// an 8-bit palette of gray levels (Format_Indexed8) for a grayscale JPEG; CMYK
// and YCCK pictures are converted to BGR. encode() replaces the bytes by the
// bitmap encoded at quality 90 with baseline tables, YCbCr (never grayscale),
// progressive when the flag is set; it leaves the flag alone.
//
// The header read also takes the EXIF orientation (ExifOrientation.h);
// decode() gives the pixels as stored, decodeUpright() turned as the
// orientation says. Pictures encoded here carry no orientation (1).
//
// Errors: every libjpeg failure raises EJpegError "JPEG error #N" with N
// libjpeg's message code; the object then keeps the bytes it was given (a
// failed load leaves no header values). Not thread-safe per object; separate
// objects may be used on separate threads.
#pragma once

// Qt
#include <QImage>
#include <QString>

// Standard
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// Local
#include "platform/Exceptions.h"

namespace kadrix {

class Stream;

// A libjpeg failure; the message is "JPEG error #N".
class EJpegError : public Exception {
 public:
  explicit EJpegError(int code);
  int code() const { return code_; }

 private:
  int code_;
};

// What a load reads from JPEG bytes: the header values, the start-of-scan
// markers and the EXIF orientation.
struct JpegHeader {
  int width = 0;
  int height = 0;
  bool grayscale = false;
  int scanCount = 0;
  int orientation = 1;
  bool progressive() const { return scanCount > 1; }
};

// Reads bytes' header where they lie, as JpegImage's loads do (no copy).
// Throws EJpegError.
JpegHeader ReadJpegHeader(std::span<const uint8_t> bytes);

// Rows handed over per band by the band decodes.
constexpr int JpegBandRows = 16;

// What libjpeg went past while decoding: damaged data (a cut body is filled
// with gray, for instance), and the code of the last such warning.
struct JpegDecodeWarnings {
  int count = 0;
  int lastCode = 0;
};

// JpegImage::decodesCleanly on bytes where they lie (no copy): the first
// warning ends the work. Returns 0 when neither an error nor a warning came,
// else libjpeg's message code of the error, or of the warning that ended it
// (warnings->count is then above 0). Never throws for the picture's sake.
int DecodeJpegCleanly(std::span<const uint8_t> bytes, JpegDecodeWarnings* warnings = nullptr);

class JpegImage {
 public:
  JpegImage() = default;

  // Takes the bytes (copied, or moved in) and reads the header.
  void loadFromBytes(std::span<const uint8_t> bytes);
  void loadFromBytes(std::vector<uint8_t>&& bytes);
  // Takes every byte of source from its position to its end.
  void loadFromStream(Stream& source);
  // Reads the whole file. File errors raise EFOpenError / EReadError.
  void loadFromFile(const QString& path);

  // Decompresses the held bytes. Throws EJpegError.
  QImage decode() const;
  // decode(), turned upright by orientation() (the pixels of
  // orientUpright(decode(), orientation())), the rows put in their upright
  // places as they are decoded: no second bitmap. Throws EJpegError.
  QImage decodeUpright() const;
  // Decompresses the held bytes as decode() does, a band of rows at a time
  // into a buffer of one band, keeping nothing: checks a picture for the
  // memory of a band instead of the whole bitmap's. Returns the decoded size;
  // throws EJpegError; sets the warnings as decode() does.
  QSize decodeAndDiscard() const;
  // Decompresses the held bytes as decode() does, handing the rows over
  // instead of keeping them: begin(width, height, gray) once the size is
  // known, then row(y, samples) for y = 0 to height - 1, the samples being
  // width BGR triples or width gray levels, valid during the call. Returns
  // the decoded size; throws EJpegError, or what begin or row raised
  // (decoding stops there). Sets the warnings as decode() does.
  using RowsBegin = std::function<void(int width, int height, bool gray)>;
  using RowTaker = std::function<void(int y, const uint8_t* samples)>;
  QSize decodeRows(const RowsBegin& begin, const RowTaker& row) const;
  // decodeRows() a band at a time: band(top, rows, samples) for consecutive
  // bands from the top, each of at most JpegBandRows rows (fewer only for the
  // last), the samples being rows x width triples or gray levels, one row
  // after another, valid during the call. The memory is that of one band.
  using BandTaker = std::function<void(int top, int rows, const uint8_t* samples)>;
  QSize decodeBands(const RowsBegin& begin, const BandTaker& band) const;
  // Whether the held bytes decode whole: decodes as decodeAndDiscard() does,
  // but the first warning ends the work, so damaged data costs no more than
  // the rows before it. True only when neither an error nor a warning came;
  // never throws for the picture's sake. Sets the warnings as decode() does.
  bool decodesCleanly() const;
  // Warnings of the last decode(): damaged data that libjpeg went past (a cut
  // body is filled with gray, for instance), and the code of the last one.
  int lastDecodeWarnings() const { return lastDecodeWarnings_; }
  int lastDecodeWarningCode() const { return lastDecodeWarningCode_; }
  // Replaces the bytes by bitmap encoded as described above; the bitmap is
  // converted to 24-bit first. Width and height become the bitmap's.
  void encode(const QImage& bitmap);

  // The compressed bytes exactly as loaded or encoded.
  std::span<const uint8_t> bytes() const { return bytes_; }
  // Overwrites the bytes with zeros and empties the image.
  void wipe() noexcept;
  int64_t size() const { return static_cast<int64_t>(bytes_.size()); }
  bool empty() const { return bytes_.empty(); }
  void clear();
  // Writes the bytes at out's position.
  void saveToStream(Stream& out) const;

  int width() const { return width_; }
  int height() const { return height_; }
  bool grayscale() const { return grayscale_; }
  // Start-of-scan markers found in the loaded bytes (0 after encode()).
  int scanCount() const { return scanCount_; }
  // The EXIF orientation of the loaded bytes, 1..8 (1 when there is none).
  int orientation() const { return orientation_; }

  // Progressive output for encode(); starts clear, set by every load.
  bool progressive() const { return progressive_; }
  void setProgressive(bool value) { progressive_ = value; }

 private:
  void readHeader();

  std::vector<uint8_t> bytes_;
  int width_ = 0;
  int height_ = 0;
  bool grayscale_ = false;
  int scanCount_ = 0;
  int orientation_ = 1;
  bool progressive_ = false;
  mutable int lastDecodeWarnings_ = 0;
  mutable int lastDecodeWarningCode_ = 0;
};

// JpegImage::decodeBands on bytes where they lie (no copy): the same decode,
// the same errors; the warnings go to *warnings when given. scaleDenom 2, 4
// or 8 decodes at that fraction of the size (libjpeg's scaled decoding,
// rounding up), for a thumbnail that needs no more; the size returned and
// begin's are the scaled ones.
QSize DecodeJpegBands(std::span<const uint8_t> bytes, const JpegImage::RowsBegin& begin,
                      const JpegImage::BandTaker& band, JpegDecodeWarnings* warnings = nullptr,
                      int scaleDenom = 1);

// The size of a width x height picture decoded at 1/scaleDenom, as libjpeg
// rounds it: up, in each direction.
QSize JpegScaledSize(int width, int height, int scaleDenom);
// The largest of libjpeg's reductions (8, 4 or 2; 1 for none) whose scaled
// picture is still at least wanted in both directions, so a picture made
// from it at the wanted size never has fewer decoded pixels than its own.
// wanted is in the same orientation as width x height.
int JpegScaleDenomFor(int width, int height, QSize wanted);

}  // namespace kadrix
