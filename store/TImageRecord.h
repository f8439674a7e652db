// SPDX-License-Identifier: GPL-3.0-or-later
// TImageRecord: one picture's 32-byte record, the same in memory and in the
// inner package (layout in docs/FORMAT.md, "Inner package").
//
// encode() and decode() are exact inverses over all 32 bytes: the name bytes
// after the length are carried along unchanged. Name is kept as stored, so a
// damaged length byte survives a round trip, but nameBytes() and nameText()
// never read past 11 characters.
#pragma once

// Qt
#include <QString>

// Standard
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kadrix {

struct TImageRecord {
  static constexpr int kSize = 32;
  static constexpr int kMaxNameLength = 11;

  int32_t Offset = 0;
  int32_t Size = 0;
  int32_t Kind = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  // Length byte then 11 character bytes, exactly as stored.
  std::array<uint8_t, 12> Name{};

  // The 32 bytes of the record, little-endian.
  std::array<uint8_t, kSize> encode() const;
  void encode(uint8_t* out) const;
  static TImageRecord decode(const uint8_t* in);

  // The stored length byte as it is (may exceed 11 only in a damaged record).
  int storedNameLength() const { return Name[0]; }
  // The name's Windows-1250 bytes (at most 11).
  std::string nameBytes() const;
  // The name decoded to Unicode, as it is shown.
  QString nameText() const;
  // Sets the length and the characters from Windows-1250 bytes, cut to 11; the
  // bytes after the new length are left as they were.
  void setNameBytes(std::string_view bytes);

  // The template of a new, empty package: all zero and a name of one blank.
  static TImageRecord templateRecord();

  bool operator==(const TImageRecord&) const = default;
};

}  // namespace kadrix
