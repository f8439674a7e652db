// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/TImageRecord.h"

#include <algorithm>
#include <cstring>

#include "platform/Endian.h"
#include "platform/Win1250.h"

namespace kadrix {

// Fields go at fixed offsets 0, 4, 8, 12 and 16 as little-endian 32-bit values, then the 12 name
// bytes fill 20..31, so out must hold kSize bytes.
void TImageRecord::encode(uint8_t* out) const {
  storeI32_le(out + 0, Offset);
  storeI32_le(out + 4, Size);
  storeI32_le(out + 8, Kind);
  storeI32_le(out + 12, Width);
  storeI32_le(out + 16, Height);
  std::memcpy(out + 20, Name.data(), Name.size());
}

std::array<uint8_t, TImageRecord::kSize> TImageRecord::encode() const {
  std::array<uint8_t, kSize> out{};
  encode(out.data());
  return out;
}

// Reads the same offsets back; all 12 name bytes are copied, including any that lie past the
// length byte.
TImageRecord TImageRecord::decode(const uint8_t* in) {
  TImageRecord r;
  r.Offset = loadI32_le(in + 0);
  r.Size = loadI32_le(in + 4);
  r.Kind = loadI32_le(in + 8);
  r.Width = loadI32_le(in + 12);
  r.Height = loadI32_le(in + 16);
  std::memcpy(r.Name.data(), in + 20, r.Name.size());
  return r;
}

std::string TImageRecord::nameBytes() const {
  // A damaged length byte is clamped: a stored 200 yields 11 bytes, read from Name[1] onward.
  const int n = std::min<int>(Name[0], kMaxNameLength);
  return std::string(reinterpret_cast<const char*>(Name.data() + 1), static_cast<size_t>(n));
}

QString TImageRecord::nameText() const { return Win1250::toUnicode(nameBytes()); }

void TImageRecord::setNameBytes(std::string_view bytes) {
  // Longer input is cut: 15 bytes give length 11. Name bytes past n keep their old values.
  const size_t n = std::min<size_t>(bytes.size(), kMaxNameLength);
  Name[0] = static_cast<uint8_t>(n);
  std::memcpy(Name.data() + 1, bytes.data(), n);
}

TImageRecord TImageRecord::templateRecord() {
  TImageRecord r;
  r.Name[0] = 1;
  r.Name[1] = ' ';
  return r;
}

}  // namespace kadrix
