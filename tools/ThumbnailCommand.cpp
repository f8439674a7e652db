// SPDX-License-Identifier: GPL-3.0-or-later
#include "ThumbnailCommand.h"

// Qt
#include <QBuffer>
#include <QByteArray>

// Standard
#include <charconv>
#include <memory>
#include <new>
#include <string>
#include <system_error>

// Local
#include "PakExit.h"
#include "PakOptions.h"
#include "platform/AtomicFile.h"
#include "platform/FileStream.h"
#include "platform/Messages.h"
#include "store/PackageThumbnail.h"

namespace kadrix {

// Checks the three arguments, builds the thumbnail from the package, and writes it as a PNG
// through an AtomicFile; each failure is reported through PakExit.
int ThumbnailCommand::run() {
  const PakOptions& o = options_;
  if (o.positional.size() != 3) PakExit::usage(Messages::kPakThumbnailNeeds);
  const std::string& package = o.positional[0];
  const std::string& sizeText = o.positional[2];
  int size = 0;
  // from_chars must consume the whole text: "12px" stops at "p", so end falls short and the size
  // is refused; "0", or any value above kMaxSize, is refused as well.
  const auto [end, fault] = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
  if (fault != std::errc() || end != sizeText.data() + sizeText.size() || size < 1 ||
      size > PackageThumbnail::kMaxSize) {
    PakExit::usage(Messages::format(Messages::kPakThumbnailSize,
                                    {sizeText, std::to_string(PackageThumbnail::kMaxSize)}));
  }
  FileStream in(package, FileStream::Mode::Read);
  const PackageThumbnail made = thumbnailOfPackage(in, size);
  using Outcome = PackageThumbnail::Outcome;
  // Only Made breaks out to writing; each other outcome reports the package through
  // PakExit::damaged with its own message.
  switch (made.outcome) {
    case Outcome::Made:
      break;
    case Outcome::Protected:
      PakExit::damaged(Messages::format(Messages::kPakThumbnailProtected, {package}));
    case Outcome::Empty:
      PakExit::damaged(Messages::format(Messages::kPakThumbnailEmpty, {package}));
    case Outcome::TooLarge:
      PakExit::damaged(Messages::format(Messages::kPakThumbnailTooLarge, {package}));
    case Outcome::Damaged:
      PakExit::damaged(Messages::format(Messages::kPakThumbnailDamaged, {package}));
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // A failed save into the in-memory buffer is raised as bad_alloc.
  if (!made.image.save(&buffer, "PNG")) throw std::bad_alloc();
  // The PNG is fully encoded in memory before the output is opened, and commit is called only
  // after every byte is written and the stream closed.
  AtomicFile out(o.positional[1]);
  const std::unique_ptr<FileStream> stream = out.stream();
  stream->write(png.constData(), png.size());
  stream->close();
  out.commit();
  return PakExit::kOk;
}

}  // namespace kadrix
