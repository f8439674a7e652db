// SPDX-License-Identifier: GPL-3.0-or-later
#include "SalvageCommand.h"

// Qt
#include <QString>

// Standard
#include <iomanip>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

// Local
#include "PakExit.h"
#include "PakOptions.h"
#include "PakOutput.h"
#include "PakPassword.h"
#include "PictureFolder.h"
#include "platform/AtomicFile.h"
#include "platform/FileStream.h"
#include "platform/MemoryStream.h"
#include "platform/Messages.h"
#include "store/Salvage.h"

namespace kadrix {

namespace {

const char* stateWord(SalvagedPicture::State state) {
  switch (state) {
    case SalvagedPicture::State::Recovered:
      return Messages::kPictureRecovered;
    case SalvagedPicture::State::Damaged:
      return Messages::kPictureDamaged;
    case SalvagedPicture::State::Lost:
      break;
  }
  // Lost, and any state the switch does not list, get the lost wording.
  return Messages::kPictureLost;
}

}  // namespace

int SalvageCommand::run() {
  const PakOptions& o = options_;
  // Both the package path and the output folder are required.
  if (o.positional.size() != 2)
    PakExit::usage(Messages::format(Messages::kPakNeedsPackageAndFolder, {"salvage"}));
  const std::string& path = o.positional[0];

  // A password file is read here, before the package; a typed password is asked for only when the
  // package asks for a key.
  const PakPassword password(o);
  MemoryStream file;
  {
    // The whole file is read into memory, and the block closes the file before salvage starts.
    FileStream in(path, FileStream::Mode::Read);
    file.readFrom(in, in.size());
  }
  // The asker keeps references to password and path, both of which live until run() returns.
  const Salvage salvaged(std::move(file), password.asker(path));
  // The folder is made only after the package has been read and salvaged.
  const PictureFolder folder(o.positional[1]);

  std::ostream& out = output_.out();
  output_.printMode(salvaged.compressed(), salvaged.encrypted(), salvaged.sealed());
  for (const SalvagedPicture& p : salvaged.pictures()) {
    std::string number = std::to_string(p.number);
    // A differing last number is shown as a range; number 5 with lastNumber 7 prints "5-7".
    if (p.lastNumber != p.number) number += "-" + std::to_string(p.lastNumber);
    out << std::setw(4) << number << "  "
        << PakOutput::utf8(PakOutput::printable(Salvage::nameOf(p)).leftJustified(11)) << "  "
        << stateWord(p.state);
    if (p.state == SalvagedPicture::State::Recovered) {
      // Only the number, the cleaned name and a fixed extension make the file
      // name, so nothing from the package can lead outside the folder.
      const QString fileName = Salvage::fileNameOf(p);
      AtomicFile target(folder.placeFor(fileName));
      {
        // The stream is closed inside this block before commit; if writing throws, commit is never
        // reached.
        const std::unique_ptr<FileStream> stream = target.stream();
        salvaged.writeInSourceFormat(p, *stream);
        stream->close();
      }
      target.commit();
      out << "  " << PakOutput::utf8(fileName);
    }
    out << "\n";
  }
  // The whole-package words come only for an intact package, then recovered of known; for example
  // 3 and 5 fill the two arguments.
  out << (salvaged.whole() ? std::string(Messages::kPackageWhole) + " " : std::string())
      << PakOutput::utf8(QString::fromUtf8(Messages::kRecoveredOf)
                             .arg(salvaged.recoveredCount())
                             .arg(salvaged.knownCount()))
      << "\n";
  // A package that is not whole exits as damaged, even when every picture it lists was recovered.
  return salvaged.whole() ? PakExit::kOk : PakExit::kDamaged;
}

}  // namespace kadrix
