// SPDX-License-Identifier: GPL-3.0-or-later
// PictureExport: a stored picture written in its source format, as the export
// and copy commands and kadrix-pak's extract write it.
//
// The JPEG object comes loaded with the stored bytes (header read). For Kind
// 0 a BMP file of the decoded pixels is written (24-bit, or an 8-bit gray
// palette for a grayscale JPEG; platform/BmpWriter.h); for any other kind the
// stored JPEG bytes unchanged, once a decode has shown them whole. The
// picture is decoded a row at a time, so the memory taken is a row's, not the
// picture's.
//
// Errors: a picture that cannot be decoded raises EJpegError (nothing written
// for a JPEG; a BMP that fails partway leaves its first rows in out); write
// errors raise the EStreamError kinds.
#pragma once

// Qt
#include <QString>

// Standard
#include <cstdint>

namespace kadrix {

class JpegImage;
class Stream;

// ".bmp" for Kind 0, ".jpg" for Kind 1, "?" for any other value.
const char* KindExtension(int32_t kind);

// Writes jpeg's picture in the format of kind to out.
void writeInSourceFormat(const JpegImage& jpeg, int32_t kind, Stream& out);
// Same, to the file at path, created or replaced only once the whole file is
// written: a failure leaves whatever was at path as it was.
void writeInSourceFormat(const JpegImage& jpeg, int32_t kind, const QString& path);

// The file name a picture is written under: "NNN-name.ext", the number with at
// least three digits, ".bmp" for Kind 0 and ".jpg" for any other. Only the
// number, the name made fit (path separators, characters other systems refuse
// and control characters become '_') and the fixed extension make it, so
// nothing from a package leads outside the folder it is written to.
QString pictureFileName(int32_t number, const QString& name, int32_t kind);

}  // namespace kadrix
