// EncryptStream / DecryptStream: the container's payload enciphered in place,
// block by block, with padding to whole blocks.
//
// Layout of an encrypted stream: the s data bytes, p = 8 - ((s + 1) mod 8)
// bytes of value 1 (1 to 8 of them) and one byte holding p; the total is a
// multiple of 8 and every 8-byte block is enciphered on its own. There is no
// length header and no key check: a wrong key gives wrong bytes, which the
// container catches with its signature.
#include <cstdint>

#include "container/Blowfish.h"
#include "container/ECorruptFile.h"
#include "container/QuavStreamRoutines.h"
#include "platform/Exceptions.h"
#include "platform/MemoryStream.h"

namespace kadrix::QuavStreamRoutines {
namespace {

constexpr const char* kBadPaddingMessage = "Nie można odszyfrować danych: złe hasło lub dane są uszkodzone.";

void AppendPadding(MemoryStream& stream) {
  const int64_t padding = Blowfish::paddingFor(stream.size());
  uint8_t tail[Blowfish::kBlockSize + 1];
  for (int64_t i = 0; i < padding; ++i) tail[i] = 1;
  tail[padding] = static_cast<uint8_t>(padding);
  stream.seek(stream.size());
  stream.write(tail, padding + 1);
}

}  // namespace

void EncryptStream(MemoryStream& stream, std::string_view key) {
  if (stream.size() == 0) return;
  Blowfish cipher;
  // Keying first: an unusable key throws before a byte of the stream changes.
  // A refused key must not let the caller store the bytes as if they were
  // enciphered, so it is an error here rather than a silent no-op.
  if (!cipher.SetCipherKey(key)) throw EWeakKey(Blowfish::kRefusedKeyMessage);
  AppendPadding(stream);
  cipher.encryptBlocks(stream.data(), static_cast<size_t>(stream.size()) / Blowfish::kBlockSize);
}

void DecryptStream(MemoryStream& stream, std::string_view key) {
  if (stream.size() == 0) return;
  Blowfish cipher;
  // A refused key leaves the stream as it is: files saved that way by other
  // copies of the program hold their payload unenciphered.
  if (!cipher.SetCipherKey(key)) return;
  const int64_t size = stream.size();
  cipher.decryptBlocks(stream.data(), static_cast<size_t>(size) / Blowfish::kBlockSize);
  const int64_t padding = stream.data()[size - 1];
  if (padding > size - 1) throw Exception(kBadPaddingMessage);
  stream.setSize(size - padding - 1);
  stream.seek(stream.size());
}

}  // namespace kadrix::QuavStreamRoutines
