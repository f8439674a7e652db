// SPDX-License-Identifier: GPL-3.0-or-later
#include "ListCommand.h"

// Qt
#include <QString>

// Standard
#include <array>
#include <charconv>
#include <cstdint>
#include <iomanip>
#include <optional>
#include <ostream>
#include <string>

// Local
#include "PakExit.h"
#include "PakOptions.h"
#include "PakOutput.h"
#include "PakPackage.h"
#include "TerminalProgress.h"
#include "platform/Messages.h"
#include "store/PictureExport.h"

namespace kadrix {

int ListCommand::run() {
  const PakOptions& o = options_;
  // The only name is the package path; none or more than one ends with a usage error.
  if (o.positional.size() != 1) PakExit::usage(Messages::format(Messages::kPakNeedsOnePackage, {"list"}));
  const PakPackage package(o, o.positional[0]);
  const PackageStore& store = package.store();
  std::ostream& out = output_.out();
  // With --tsv the mode line and header are left out, so the output holds only rows.
  if (!o.tsv) {
    output_.printMode(package.compressed(), package.encrypted(), package.sealed());
    out << Messages::kPakListHeader << "\n";
  }
  // Progress is counted against the store's record count; progress.done() below clears it before
  // the command returns.
  TerminalProgress progress(output_.err(), store.count());
  // A name is made fit to print once for records in a row that share it
  // (empty ones, most often).
  std::optional<std::array<uint8_t, 12>> lastName;
  std::string shown, line;
  int32_t i = 0;
  for (const TImageRecord& r : store.records()) {
    // Reported before the increment, so the count shows records already listed, while printed
    // numbers start at 1.
    progress.at(i);
    ++i;
    // An empty optional compares unequal to any name, so the first record is always converted.
    if (lastName != r.Name) {
      const QString name = PakOutput::printable(r.nameText());
      // leftJustified pads to 11 characters and never cuts a longer name; tab-separated rows take
      // the name unpadded.
      shown = PakOutput::utf8(o.tsv ? name : name.leftJustified(11));
      lastName = r.Name;
    }
    if (o.tsv) {
      // The row made whole, then written once.
      line.clear();
      const auto number = [&](int64_t v) {
        char digits[24];
        // to_chars writes plain decimal digits with no locale; 24 characters hold any int64_t (at
        // most 20 with a sign).
        line.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
      };
      number(i);
      (line += '\t') += shown;
      (line += '\t') += KindExtension(r.Kind);
      for (const int32_t v : {r.Width, r.Height, r.Size, r.Offset}) {
        line += '\t';
        number(v);
      }
      line += '\n';
      out.write(line.data(), static_cast<std::streamsize>(line.size()));
    } else {
      // std::left holds only for the kind column; std::right is set back for the numbers, and each
      // setw applies to the next value only.
      out << std::setw(4) << i << "  " << shown << "  " << std::left << std::setw(4) << KindExtension(r.Kind)
          << std::right << std::setw(11) << r.Width << std::setw(10) << r.Height << std::setw(13) << r.Size
          << std::setw(14) << r.Offset << '\n';
    }
  }
  progress.done();
  return PakExit::kOk;
}

}  // namespace kadrix
