// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/PictureImport.h"

// Standard
#include <algorithm>

// Qt
#include <QImageReader>

// Standard
#include <climits>
#include <span>

// Local
#include "platform/Exceptions.h"
#include "platform/FileStream.h"
#include "platform/LocalPath.h"
#include "platform/Win1250.h"
#include "store/PackageErrors.h"

namespace kadrix {

namespace {

// Largest BMP file Qt's reader may allocate for, in megabytes.
constexpr int kBmpAllocationLimitMb = 2048;

// Where bytes of size will go at the end of data; offsets and sizes are
// signed 32-bit, so the data block stays below 2 GiB.
int64_t endOfBlockFor(const MemoryStream& data, int64_t size) {
  const int64_t offset = data.size();
  if (offset + size > INT32_MAX) throw EPackageTooLarge();
  return offset;
}

// Reads a JPEG file straight onto the end of data and its header there.
void appendJpegFile(TImageRecord& record, const QString& file, MemoryStream& data, bool& progressive) {
  FileStream in(localPath(file), FileStream::Mode::Read);
  const int64_t size = in.size();
  const int64_t offset = endOfBlockFor(data, size);
  JpegHeader header;
  data.seek(offset);
  try {
    data.readFrom(in, size);
    header = ReadJpegHeader(std::span<const uint8_t>(data.data() + offset, static_cast<size_t>(size)));
  } catch (...) {
    data.setSize(offset);
    throw;
  }
  progressive = header.progressive();
  record.Width = header.width;
  record.Height = header.height;
  record.Offset = static_cast<int32_t>(offset);
  record.Size = static_cast<int32_t>(size);
}

// Reads a BMP file, encodes it and appends the JPEG bytes to data.
void appendBmpFile(TImageRecord& record, const QString& file, MemoryStream& data, bool& progressive) {
  JpegImage jpeg;
  {
    const CarriedFlag carried(progressive, jpeg);
    // The file is opened once as a stream first, so that a file the system
    // will not give out is reported with its reason, like any other file.
    const FileStream probe(localPath(file), FileStream::Mode::Read);
    QImageReader reader(file, "bmp");
    reader.setAllocationLimit(kBmpAllocationLimitMb);
    const QImage bitmap = reader.read();
    if (bitmap.isNull()) {
      throw EBitmapError(StreamOp::Read, file.toStdString(), reader.errorString().toStdString());
    }
    jpeg.encode(bitmap);
  }
  record.Width = jpeg.width();
  record.Height = jpeg.height();
  const int64_t size = jpeg.size();
  const int64_t offset = endOfBlockFor(data, size);
  data.seek(offset);
  try {
    data.write(jpeg.bytes().data(), size);
  } catch (...) {
    data.setSize(offset);
    throw;
  }
  record.Offset = static_cast<int32_t>(offset);
  record.Size = static_cast<int32_t>(size);
}

}  // namespace

QString fileNamePart(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

QString pictureExtension(const QString& path) {
  const QString name = fileNamePart(path);
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 ? QString() : name.mid(dot);
}

int PictureKind(const QString& extension) {
  // Only A-Z are lowered; every other character is compared as it is.
  QString lowered = extension;
  for (QChar& c : lowered) {
    if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + (u'a' - u'A'));
  }
  if (lowered == u".bmp") return 0;
  if (lowered == u".jpg" || lowered == u".jpe") return 1;
  return -1;
}

std::string NomImage(const QString& path) {
  const QString name = fileNamePart(path);
  const qsizetype dot = name.indexOf(u'.');
  return Win1250::fromUnicode(dot < 0 ? QStringView() : QStringView(name).left(dot),
                              TImageRecord::kMaxNameLength);
}

std::vector<std::string> distinctNames(const QStringList& paths) {
  constexpr size_t kMax = TImageRecord::kMaxNameLength;
  constexpr size_t kHead = 4;
  std::vector<std::string> names;
  std::vector<std::string> whole;  // the names before they are cut
  for (const QString& path : paths) {
    names.push_back(NomImage(path));
    const QString part = fileNamePart(path);
    const qsizetype dot = part.indexOf(u'.');
    whole.push_back(Win1250::fromUnicode(dot < 0 ? QStringView() : QStringView(part).left(dot)));
  }
  const auto countOf = [&](const std::string& name, const std::vector<std::string>& in) {
    return std::count(in.begin(), in.end(), name);
  };
  std::vector<std::string> result = names;
  std::vector<bool> done(names.size(), false);
  for (size_t i = 0; i < names.size(); ++i) {
    if (done[i] || countOf(names[i], names) < 2) continue;
    std::vector<size_t> group;
    for (size_t j = i; j < names.size(); ++j) {
      if (names[j] == names[i]) group.push_back(j);
    }
    // The head and tail of each whole name.
    std::vector<std::string> made;
    for (const size_t j : group) {
      const std::string& w = whole[j];
      const size_t tail = kMax - kHead - 1;
      made.push_back(w.size() <= kMax ? w : w.substr(0, kHead) + '~' + w.substr(w.size() - tail));
    }
    bool distinct = true;
    for (size_t k = 0; k < group.size() && distinct; ++k) {
      if (countOf(made[k], made) > 1) distinct = false;
      for (size_t j = 0; j < names.size() && distinct; ++j) {
        // Another name of the batch, outside the group, is never taken.
        if (names[j] != names[i] && names[j] == made[k]) distinct = false;
      }
    }
    for (size_t k = 0; k < group.size(); ++k) {
      std::string name = made[k];
      if (!distinct) {
        // Numbered: the first free "~N" for this group.
        for (size_t n = k + 1;; ++n) {
          const std::string suffix = '~' + std::to_string(n);
          name = names[i].substr(0, kMax - suffix.size()) + suffix;
          if (countOf(name, names) == 0 && countOf(name, result) == 0) break;
        }
      }
      result[group[k]] = name;
      done[group[k]] = true;
    }
  }
  return result;
}

TImageRecord importPictureFile(const QString& file, const TImageRecord& base, MemoryStream& data,
                               bool& progressive) {
  TImageRecord record = base;
  record.Kind = PictureKind(pictureExtension(file));
  if (record.Kind < 0) return record;
  record.setNameBytes(NomImage(file));
  if (record.Kind == 0) {
    appendBmpFile(record, file, data, progressive);
  } else {
    appendJpegFile(record, file, data, progressive);
  }
  return record;
}

}  // namespace kadrix
