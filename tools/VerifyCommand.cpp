// SPDX-License-Identifier: GPL-3.0-or-later
#include "VerifyCommand.h"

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
#include "PictureJudge.h"
#include "TerminalProgress.h"
#include "platform/Messages.h"

namespace kadrix {

int VerifyCommand::run() {
  const PakOptions& o = options_;
  if (o.positional.size() != 1) PakExit::usage(Messages::format(Messages::kPakNeedsOnePackage, {"verify"}));
  const PakPackage package(o, o.positional[0]);
  const PackageStore& store = package.store();
  output_.printMode(package.compressed(), package.encrypted(), package.sealed());
  // Decoded a band of rows at a time and nothing kept: a picture claiming a
  // huge size costs a band's memory, not the whole bitmap's.
  PictureJudge judge(store);
  TerminalProgress progress(output_.err(), store.count());
  LineBuffer faults(output_.err(), progress);
  int bad = 0;
  int32_t i = 0;
  for (const TImageRecord& r : store.records()) {
    progress.at(i);
    ++i;
    const PictureCheck::Verdict& verdict = judge.judge(r);
    if (verdict.sound()) continue;
    ++bad;
    faults.add(Messages::format(
        Messages::kPakPictureFault,
        {std::to_string(i), PakOutput::utf8(PakOutput::printable(r.nameText())), output_.fault(verdict)}));
  }
  faults.flush();
  progress.done();
  if (bad > 0)
    PakExit::damaged(
        Messages::format(Messages::kPakDamagedOf, {std::to_string(bad), std::to_string(store.count())}));
  output_.out() << Messages::format(Messages::kPakAllGood, {std::to_string(store.count())}) << "\n";
  return PakExit::kOk;
}

}  // namespace kadrix
