// SPDX-License-Identifier: GPL-3.0-or-later
// kadrix-pak salvage: every picture of a damaged package that can be proved
// whole, written as extract writes it (store/Salvage.h says what survives).
#include "KadrixPak.h"

// Qt
#include <QString>

// Standard
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <iomanip>
#include <memory>
#include <ostream>
#include <string>
#include <system_error>

// Local
#include "TerminalPassword.h"
#include "container/QuavStreamCol.h"
#include "container/SealedStream.h"
#include "platform/AtomicFile.h"
#include "platform/Exceptions.h"
#include "platform/FileStream.h"
#include "platform/LocalPath.h"
#include "platform/MemoryStream.h"
#include "platform/Messages.h"
#include "store/Salvage.h"

namespace kadrix {

namespace {

std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

// A name fit to print: control characters become '?'.
QString printable(const QString& text) {
  QString out = text;
  for (QChar& c : out) {
    const char16_t u = c.unicode();
    if (u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F)) c = u'?';
  }
  return out;
}

const char* stateWord(SalvagedPicture::State state) {
  switch (state) {
    case SalvagedPicture::State::Recovered:
      return Messages::kPictureRecovered;
    case SalvagedPicture::State::Damaged:
      return Messages::kPictureDamaged;
    case SalvagedPicture::State::Lost:
      break;
  }
  return Messages::kPictureLost;
}

}  // namespace

int KadrixPak::salvage(const Options& o) {
  if (o.positional.size() != 2) {
    err_ << "kadrix-pak: " << Messages::format(Messages::kPakNeedsPackageAndFolder, {"salvage"}) << "\n"
         << Messages::kPakHelpHint << "\n";
    return kUsage;
  }
  const std::string& path = o.positional[0];
  const std::string& dir = o.positional[1];

  const SecretBytes filePassword = passwordFromFile(o);
  const auto askKey = keyAsker(o, path, filePassword);

  MemoryStream file;
  {
    FileStream in(path, FileStream::Mode::Read);
    file.readFrom(in, in.size());
  }
  const Salvage salvaged(std::move(file), askKey);

  std::error_code failed;
  std::filesystem::create_directories(dir, failed);
  struct stat folder {};
  if (failed || ::stat(dir.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
    throw EWriteError(dir, failed ? failed.value() : ENOTDIR, StreamOp::CreateFolder);
  }

  printMode({salvaged.compressed(), salvaged.encrypted(), salvaged.sealed()});
  for (const SalvagedPicture& p : salvaged.pictures()) {
    std::string number = std::to_string(p.number);
    if (p.lastNumber != p.number) number += "-" + std::to_string(p.lastNumber);
    out_ << std::setw(4) << number << "  " << utf8(printable(Salvage::nameOf(p)).leftJustified(11)) << "  "
         << stateWord(p.state);
    if (p.state == SalvagedPicture::State::Recovered) {
      // Only the number, the cleaned name and a fixed extension make the file
      // name, so nothing from the package can lead outside dir.
      const QString fileName = Salvage::fileNameOf(p);
      replaceLink(dir + "/" + localPath(fileName));
      AtomicFile target(dir + "/" + localPath(fileName));
      {
        const std::unique_ptr<FileStream> stream = target.stream();
        salvaged.writeInSourceFormat(p, *stream);
        stream->close();
      }
      target.commit();
      out_ << "  " << utf8(fileName);
    }
    out_ << "\n";
  }
  out_ << (salvaged.whole() ? std::string(Messages::kPackageWhole) + " " : std::string())
       << utf8(QString::fromUtf8(Messages::kRecoveredOf)
                   .arg(salvaged.recoveredCount())
                   .arg(salvaged.knownCount()))
       << "\n";
  return salvaged.whole() ? kOk : kDamaged;
}

}  // namespace kadrix
