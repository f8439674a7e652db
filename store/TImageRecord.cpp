#include "store/TImageRecord.h"

#include <algorithm>
#include <cstring>

#include "platform/Win1250.h"

namespace kadrix {

namespace {

void putI32(uint8_t* p, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
  p[2] = static_cast<uint8_t>(u >> 16);
  p[3] = static_cast<uint8_t>(u >> 24);
}

int32_t getI32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

}  // namespace

void TImageRecord::encode(uint8_t* out) const {
  putI32(out + 0, Offset);
  putI32(out + 4, Size);
  putI32(out + 8, Kind);
  putI32(out + 12, Width);
  putI32(out + 16, Height);
  std::memcpy(out + 20, Name.data(), Name.size());
}

std::array<uint8_t, TImageRecord::kSize> TImageRecord::encode() const {
  std::array<uint8_t, kSize> out{};
  encode(out.data());
  return out;
}

TImageRecord TImageRecord::decode(const uint8_t* in) {
  TImageRecord r;
  r.Offset = getI32(in + 0);
  r.Size = getI32(in + 4);
  r.Kind = getI32(in + 8);
  r.Width = getI32(in + 12);
  r.Height = getI32(in + 16);
  std::memcpy(r.Name.data(), in + 20, r.Name.size());
  return r;
}

std::string TImageRecord::nameBytes() const {
  const int n = std::min<int>(Name[0], kMaxNameLength);
  return std::string(reinterpret_cast<const char*>(Name.data() + 1), static_cast<size_t>(n));
}

QString TImageRecord::nameText() const { return Win1250::toUnicode(nameBytes()); }

void TImageRecord::setNameBytes(std::string_view bytes) {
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
