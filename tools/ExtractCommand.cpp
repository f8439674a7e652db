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
  // A picture is written only when its bytes are whole, as verify and
  // salvage judge them, so a damaged one never reaches the folder and no
  // package makes extract write more than its whole pictures' decoded size.
  // One whose record states another size is whole: it is written (nothing
  // of it is lost), and named as verify names it.
  PictureJudge judge(store);
  TerminalProgress progress(output_.err(), store.count());
  LineBuffer faults(output_.err(), progress);
  int bad = 0;
  int unlike = 0;
  int32_t i = 0;
  for (const TImageRecord& r : store.records()) {
    progress.at(i);
    ++i;
    // Only the number, the cleaned name and a fixed extension make the file
    // name, so nothing from the package can lead outside the folder.
    const QString fileName = pictureFileName(i, r.nameText(), r.Kind);
    const PictureCheck::Verdict& verdict = judge.judge(r);
    std::string problem = output_.fault(verdict);
    bool written = false;
    if (verdict.bytesWhole()) {
      const std::string target = folder.placeFor(fileName);
      try {
        JpegImage jpeg;
        jpeg.loadFromBytes(judge.bytes());
        writeInSourceFormat(jpeg, r.Kind, qpath(target));  // written whole, then renamed into place
        output_.out() << PakOutput::utf8(fileName) << "\n";
        written = true;
      } catch (const EJpegError& e) {
        problem = e.what();
      }
    }
    if (!problem.empty()) {
      ++(written ? unlike : bad);
      faults.add("kadrix-pak: " +
                 Messages::format(
                     Messages::kPakPictureNotWritten,
                     {std::to_string(i), PakOutput::utf8(PakOutput::printable(r.nameText())), problem}));
    }
  }
  faults.flush();
  progress.done();
  if (bad > 0) PakExit::damaged(Messages::format(Messages::kPakNotWrittenCount, {std::to_string(bad)}));
  if (unlike > 0)
    PakExit::damaged(Messages::format(Messages::kPakUnlikeRecordCount, {std::to_string(unlike)}));
  return PakExit::kOk;
}

}  // namespace kadrix
