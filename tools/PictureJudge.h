// SPDX-License-Identifier: GPL-3.0-or-later
// PictureJudge: a package's pictures taken from its store one at a time and
// judged by PictureCheck against their records (what makes a picture sound
// is said there). It is the one place kadrix-pak takes a picture's bytes
// from the store, so extract and verify hold one picture's bytes at a time
// and no more than the store gives out.
//
// Records in a row that share their bytes (empty ones, most often) are taken
// and judged once. Bytes the store cannot give (EReadError: the package holds
// fewer than the record says) are an Unreadable verdict; other errors the
// store raises go through.
#pragma once

// Standard
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

// Local
#include "store/PackageStore.h"
#include "store/PictureCheck.h"

namespace kadrix {

class PictureJudge {
 public:
  explicit PictureJudge(const PackageStore& store) : store_(store) {}

  // Takes record's bytes, unless the record before shared them, and judges
  // them against the size record states.
  const PictureCheck::Verdict& judge(const TImageRecord& record);
  // The bytes judged last; empty when they were Unreadable. Valid until the
  // next judge().
  std::span<const uint8_t> bytes() const;

 private:
  // What the store hands a picture's bytes out as: a view of memory, or the
  // picture read from the package file; what follows needs only its data()
  // and size().
  using HeldBytes = StoredBytes;

  const PackageStore& store_;
  std::optional<std::pair<int64_t, int64_t>> range_;  // the record's Offset and Size
  std::optional<HeldBytes> held_;
  PictureCheck::Verdict ofBytes_;
  PictureCheck::Verdict verdict_;
};

}  // namespace kadrix
