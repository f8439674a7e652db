// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/PictureExport.h"

// Standard
#include <memory>
#include <optional>

// Local
#include "platform/AtomicFile.h"
#include "platform/BmpWriter.h"
#include "platform/FileStream.h"
#include "platform/JpegImage.h"
#include "platform/LocalPath.h"

namespace kadrix {

const char* KindExtension(int32_t kind) {
  switch (kind) {
    case 0:
      return ".bmp";
    case 1:
      return ".jpg";
    default:
      return "?";
  }
}

void writeInSourceFormat(const JpegImage& jpeg, int32_t kind, Stream& out) {
  if (kind != 0) {
    jpeg.decodeAndDiscard();  // a picture that cannot be decoded is not written
    jpeg.saveToStream(out);
    return;
  }
  // A BMP file's rows go out as they are decoded.
  std::optional<BmpWriter> bmp;
  jpeg.decodeRows([&](int width, int height, bool gray) { bmp.emplace(out, width, height, gray); },
                  [&](int y, const uint8_t* samples) { bmp->writeRow(y, samples); });
  bmp->finish();
}

void writeInSourceFormat(const JpegImage& jpeg, int32_t kind, const QString& path) {
  // Written under a temporary name and renamed into place once whole: a bad
  // picture or a failed write never leaves a damaged file at path.
  AtomicFile file(localPath(path));
  {
    const std::unique_ptr<FileStream> stream = file.stream();  // its errors name path
    writeInSourceFormat(jpeg, kind, *stream);
    stream->close();
  }
  file.commit();
}

QString pictureFileName(int32_t number, const QString& name, int32_t kind) {
  QString safe = name;
  for (QChar& c : safe) {
    const char16_t u = c.unicode();
    if (u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F) || QStringView(u"/\\:*?\"<>|").contains(c))
      c = u'_';
  }
  return QStringLiteral("%1-%2%3")
      .arg(number, 3, 10, QChar(u'0'))
      .arg(safe, kind == 0 ? QStringLiteral(".bmp") : QStringLiteral(".jpg"));
}

}  // namespace kadrix
