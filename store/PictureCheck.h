// SPDX-License-Identifier: GPL-3.0-or-later
// PictureCheck: the one judgement of whether a stored picture is sound,
// shared by kadrix-pak's extract and verify and by Salvage.
//
// A stored picture is sound when each of these holds, checked in this order
// (the first that fails is the verdict):
//   - its bytes can be had: its record's range lies in what the package
//     holds. The caller takes the bytes; one that could not is Unreadable.
//   - its header reads (Header: libjpeg's error code).
//   - its body decodes to its last row without an error (Body) and without a
//     warning (Warning). A warning is damage libjpeg went past (a cut body
//     filled with gray, bytes out of place), so it counts: the first one ends
//     the decoding, and damaged data costs no more than the rows before it.
//   - when its record is known, the size decoded is the size the record
//     states (Size). The bytes are whole then, but the package is not: the
//     picture is not the one its record describes.
//
// In: one picture's bytes where they lie: nothing is copied, and decoding
// takes one band of rows. Out: a verdict as a kind and libjpeg's code; the
// words are the caller's. Never raises for the picture's sake (no memory for
// a band is libjpeg's own error code). Thread-safe.
#pragma once

// Qt
#include <QSize>

// Standard
#include <cstdint>
#include <span>

namespace kadrix {

class PictureCheck {
 public:
  enum class Fault { None, Unreadable, Header, Body, Warning, Size };

  struct Verdict {
    Fault fault = Fault::None;
    int code = 0;  // Header, Body, Warning: libjpeg's message code
    QSize size;    // the picture's size, once its header was read
    QSize stated;  // Size: the size its record states
    bool sound() const { return fault == Fault::None; }
    // The bytes are a whole picture: sound, or unlike their record alone.
    bool bytesWhole() const { return fault == Fault::None || fault == Fault::Size; }
  };

  // The bytes alone, their record unknown (a picture found without one).
  static Verdict judge(std::span<const uint8_t> bytes);
  // The bytes, and the size their record states.
  static Verdict judge(std::span<const uint8_t> bytes, QSize stated);
  // A verdict on bytes alone held against a record's size: what judge(bytes,
  // stated) gives, for records that share their bytes (judged once).
  static Verdict againstRecord(const Verdict& bytes, QSize stated);
  // The verdict on bytes that could not be had.
  static Verdict unreadable();
};

}  // namespace kadrix
