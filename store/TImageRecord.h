// TImageRecord: one picture's 32-byte record, the same in memory and in the
// inner package.
//
// Layout, little-endian:
//   0  Offset  signed 32-bit  first byte of the picture in the data block
//   4  Size    signed 32-bit  number of bytes of the picture
//   8  Kind    signed 32-bit  source format: 0 a BMP file, 1 a JPEG file
//   12 Width   signed 32-bit  pixels
//   16 Height  signed 32-bit  pixels
//   20 Name    12 bytes       byte 20 the length (0..11), bytes 21..31 the
//                             characters, Windows-1250
// The name bytes after the length are carried along unchanged (a writer leaves
// whatever the record held there). Readers never trust the length byte beyond
// 11: nameBytes() and nameText() stop at 11.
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
