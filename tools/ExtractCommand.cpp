// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExtractCommand.h"

// Qt
#include <QString>

// Standard
#include <cstdint>
#include <ostream>
#include <string>

// Local
#include "LineBuffer.h"
#include "PakExit.h"
#include "PakOptions.h"
#include "PakOutput.h"
#include "PakPackage.h"
#include "PictureFolder.h"
#include "PictureJudge.h"
#include "TerminalProgress.h"
#include "platform/JpegImage.h"
#include "platform/LocalPath.h"
#include "platform/Messages.h"
#include "store/PictureExport.h"

namespace kadrix {

int ExtractCommand::run() {
  const PakOptions& o = options_;
  if (o.positional.size() != 2)
    PakExit::usage(Messages::format(Messages::kPakNeedsPackageAndFolder, {"extract"}));
  const PakPackage package(o, o.positional[0]);
  const PackageStore& store = package.store();
  const PictureFolder folder(o.positional[1]);

  output_.printMode(package.compressed(), package.encrypted(), package.sealed());
  // A picture is written only when it is sound, as verify and salvage judge
  // it, so a damaged one never reaches the folder and no package makes
  // extract write more than its sound pictures' decoded size.
  PictureJudge judge(store);
  TerminalProgress progress(output_.err(), store.count());
  LineBuffer faults(output_.err(), progress);
  int bad = 0;
  int32_t i = 0;
  for (const TImageRecord& r : store.records()) {
    progress.at(i);
    ++i;
    // Only the number, the cleaned name and a fixed extension make the file
    // name, so nothing from the package can lead outside the folder.
    const QString fileName = pictureFileName(i, r.nameText(), r.Kind);
    std::string problem = output_.fault(judge.judge(r));
    if (problem.empty()) {
      const std::string target = folder.placeFor(fileName);
      try {
        JpegImage jpeg;
        jpeg.loadFromBytes(judge.bytes());
        writeInSourceFormat(jpeg, r.Kind, qpath(target));  // written whole, then renamed into place
        output_.out() << PakOutput::utf8(fileName) << "\n";
      } catch (const EJpegError& e) {
        problem = e.what();
      }
    }
    if (!problem.empty()) {
      ++bad;
      faults.add("kadrix-pak: " +
                 Messages::format(
                     Messages::kPakPictureNotWritten,
                     {std::to_string(i), PakOutput::utf8(PakOutput::printable(r.nameText())), problem}));
    }
  }
  faults.flush();
  progress.done();
  if (bad > 0) PakExit::damaged(Messages::format(Messages::kPakNotWrittenCount, {std::to_string(bad)}));
  return PakExit::kOk;
}

}  // namespace kadrix
