// SPDX-License-Identifier: GPL-3.0-or-later
#include "PakOutput.h"

// Standard
#include <ostream>
#include <string>

// Local
#include "platform/Messages.h"

namespace kadrix {

namespace {

// Fault::None breaks out to the empty return below, which is the empty text for a sound picture.
std::string words(const PictureCheck::Verdict& verdict) {
  using Fault = PictureCheck::Fault;
  switch (verdict.fault) {
    case Fault::None:
      break;
    case Fault::Unreadable:
      return Messages::kDataCutOff;
    case Fault::Header:
    case Fault::Body:
      // Header and Body faults share one wording, picked by the decoder's code.
      return Messages::jpegError(verdict.code);
    case Fault::Warning:
      return Messages::format(Messages::kPakJpegWarning, {std::to_string(verdict.code)});
    // The size the picture decodes to comes first, then the size its record states.
    case Fault::Size:
      return Messages::format(
          Messages::kPakSizeMismatch,
          {std::to_string(verdict.size.width()), std::to_string(verdict.size.height()),
           std::to_string(verdict.stated.width()), std::to_string(verdict.stated.height())});
  }
  return {};
}

}  // namespace

void PakOutput::printMode(bool compressed, bool encrypted, bool sealed) {
  // Sealed is tested before encrypted, so a file with both flags is shown as sealed.
  const char* protection = sealed      ? Messages::kModeSealed
                           : encrypted ? Messages::kModeCompatible
                                       : Messages::kModePlain;
  out_ << Messages::format(Messages::kPakModeLine, {protection, compressed ? Messages::kModeCompressed : ""})
       << "\n";
}

const std::string& PakOutput::fault(const PictureCheck::Verdict& verdict) {
  const PictureCheck::Verdict& last = lastVerdict_;
  // All four fields must match to reuse the words. The returned reference stays valid only until a
  // call with a different verdict.
  if (verdict.fault != last.fault || verdict.code != last.code || verdict.size != last.size ||
      verdict.stated != last.stated) {
    lastFault_ = words(verdict);
    lastVerdict_ = verdict;
  }
  return lastFault_;
}

QString PakOutput::printable(const QString& text) {
  QString out = text;
  for (QChar& c : out) {
    const char16_t u = c.unicode();
    // Replaces C0 controls, DEL and C1 controls; for example "a\tb" becomes "a?b". The test is per
    // UTF-16 unit, so surrogate pairs pass unchanged.
    if (u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F)) c = u'?';
  }
  return out;
}

}  // namespace kadrix
