// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureJudge.h"

// Local
#include "platform/Exceptions.h"

namespace kadrix {

const PictureCheck::Verdict& PictureJudge::judge(const TImageRecord& record) {
  const std::pair<int64_t, int64_t> range{record.Offset, record.Size};
  if (range_ != range) {
    // The last picture's bytes go before the next one's are taken.
    held_.reset();
    range_.reset();
    try {
      held_.emplace(store_.storedBytes(record));
      ofBytes_ = PictureCheck::judge(bytes());
    } catch (const EReadError&) {
      held_.reset();
      ofBytes_ = PictureCheck::unreadable();
    }
    range_ = range;
  }
  verdict_ = PictureCheck::againstRecord(ofBytes_, QSize(record.Width, record.Height));
  return verdict_;
}

std::span<const uint8_t> PictureJudge::bytes() const {
  if (!held_) return {};
  return {held_->data(), held_->size()};
}

}  // namespace kadrix
