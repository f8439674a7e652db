// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/PackageHeader.h"

// Standard
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

// Local
#include "container/QuavStreamRoutines.h"
#include "container/SealedStream.h"
#include "platform/MemoryStream.h"
#include "platform/Stream.h"
#include "store/PackageStore.h"

namespace kadrix::PackageHeader {

namespace {

// Bytes read from the file's start: far more than a compressed stream's
// header and first block need to yield the signature.
constexpr int64_t kSample = 64 * 1024;
// The cipher's block length in bytes: an enciphered payload is taken for one only when its length
// is a whole number of these blocks, and at least two of them.
constexpr int64_t kBlock = 8;

// A payload shorter than the signature is no match and is never compared.
bool startsWithSignature(std::span<const uint8_t> payload) {
  return payload.size() >= sizeof kSignature &&
         std::memcmp(payload.data(), kSignature, sizeof kSignature) == 0;
}

// Whether payload is a compressed stream whose first bytes decode to the
// signature.
bool decodesToSignature(std::span<const uint8_t> payload) {
  // The stream is read from its start, and only the signature's length of decoded output is asked
  // for; output shorter than the signature fails the comparison.
  MemoryStream source(payload);
  MemoryStream decoded;
  source.seek(0);
  QuavStreamRoutines::DecompressUpToDamage(source, decoded, sizeof kSignature);
  return startsWithSignature(decoded.bytes());
}

// Bytes from 0x80 up pass as text, and an empty span counts as text.
bool isText(std::span<const uint8_t> bytes) {
  return std::none_of(bytes.begin(), bytes.end(), [](uint8_t c) {
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\f' && c != '\r') || c == 0x7F;
  });
}

}  // namespace

bool isPayloadName(std::span<const uint8_t> name) {
  const std::string_view wanted = PayloadEntryName;
  // Only ASCII A to Z are folded, so "ABC" matches a wanted name "abc"; the wanted name is
  // compared as it stands, so it must already be lower case.
  if (name.size() != wanted.size()) return false;
  for (size_t i = 0; i < wanted.size(); ++i) {
    uint8_t c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c + ('a' - 'A'));
    if (c != static_cast<uint8_t>(wanted[i])) return false;
  }
  return true;
}

bool isPackageFile(Stream& file) {
  const int64_t size = file.size();
  std::vector<uint8_t> head(static_cast<size_t>(std::min(size, kSample)));
  file.seek(0);
  if (!head.empty()) file.readBuffer(head.data(), static_cast<int64_t>(head.size()));
  if (head.size() < 2) return false;
  const uint8_t compression = head[0], protection = head[1];
  if (compression != kCompressedFlag && compression != kStoredFlag) return false;
  const std::span<const uint8_t> payload = std::span<const uint8_t>(head).subspan(2);
  const auto unenciphered = [&] {
    return compression == kCompressedFlag ? decodesToSignature(payload) : startsWithSignature(payload);
  };
  switch (protection) {
    case kPlainFlag:
      return unenciphered();
    case kEncryptedFlag: {
      if (unenciphered()) return true;
      // The length test uses the whole file's size, but the text test sees only the sample: a file
      // of 2 + 24 bytes passes the length test (three blocks), and one of 2 + 20 bytes does not.
      const int64_t payloadSize = size - 2;
      return payloadSize >= 2 * kBlock && payloadSize % kBlock == 0 && !isText(payload);
    }
    case SealedStream::kSealedFlag:
      // The sealed header is checked against the whole file's size, not the sample's.
      return SealedStream::ReadHeader(head, size).has_value();
    default:
      return false;
  }
}

}  // namespace kadrix::PackageHeader
