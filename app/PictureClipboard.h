// SPDX-License-Identifier: GPL-3.0-or-later
// PictureClipboard: what "Kopiuj obraz" copies and "Wklej obraz" pastes.
//
// A copy is one or more pictures (the selection, in package order): each
// one's record and stored JPEG bytes, kept in memory (never in a file) and
// offered on the desktop's clipboard:
//   - kPrivateType: the pictures as a package of their own (the inner
//     package format), which another running copy of the program pastes
//     with their records, and so their names, kinds and sizes, intact;
//   - image/jpeg (the stored bytes) and image/png (decoded upright, made
//     only when another program asks) of the current picture, for every
//     other program, which takes one picture;
//   - for a copy from a protected package, kSecretHintType = "secret", so
//     that clipboard managers keep no history of it.
// The copy is wiped when it is replaced and when the clipboard object goes;
// release() also takes back a desktop clipboard entry the program still
// owns (the program's end).
//
// Pasting takes the clipboard's private type when another copy of the
// program put it there, otherwise this program's own copy, as often as it
// is asked. The private type is outside input: it is read by the same
// checked reader as a package file's inner package, and refused when it
// holds no picture.
#pragma once

// Qt
#include <QByteArray>
#include <QString>

// Standard
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

// Local
#include "container/SecretBytes.h"
#include "store/TImageRecord.h"

namespace kadrix {

class PictureClipboard {
 public:
  static constexpr const char* kPrivateType = "application/x-kadrix-picture";
  static constexpr const char* kSecretHintType = "x-kde-passwordManagerHint";

  // Pictures to paste: their records (Offset unset) and stored bytes, the
  // bytes together in one guarded block (a block takes pages of its own, and
  // a selection may hold thousands of pictures).
  class Pictures {
   public:
    size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    const TImageRecord& record(size_t i) const { return records_.at(i); }
    std::span<const uint8_t> bytes(size_t i) const;

   private:
    friend class PictureClipboard;
    // The records and the bytes' places, then one block made of the bytes.
    void gather(std::vector<TImageRecord> records, const std::vector<std::span<const uint8_t>>& bytes);
    Pictures copy() const;

    std::vector<TImageRecord> records_;
    std::vector<size_t> ends_;  // where each picture's bytes end in block_
    SecretBytes block_;
  };

  PictureClipboard();
  ~PictureClipboard();
  PictureClipboard(const PictureClipboard&) = delete;
  PictureClipboard& operator=(const PictureClipboard&) = delete;

  // A picture to copy, as the package holds it.
  struct Source {
    const TImageRecord* record;
    std::span<const uint8_t> bytes;
  };

  // Keeps the pictures and offers them on the desktop's clipboard, the one
  // numbered current (from 0) to programs that take one picture; secret
  // marks a copy from a protected package.
  void copy(const std::vector<Source>& pictures, size_t current, bool secret);
  // The pictures to paste, in their order; none when nothing was copied.
  Pictures paste() const;
  // Whether the copy kept here came from a protected package.
  bool holdsSecret() const;
  // Wipes the copy and takes back the desktop's clipboard entry when the
  // program still owns it.
  void release();

  // The private type's bytes for pictures, and the pictures they hold (none
  // for bytes that are not a package of pictures).
  static QByteArray encode(const std::vector<Source>& pictures);
  static Pictures decode(std::span<const uint8_t> data);

  // The copy, shared with the clipboard's entry.
  struct Copy;

 private:
  std::shared_ptr<Copy> copy_;
};

}  // namespace kadrix
