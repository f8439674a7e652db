// SPDX-License-Identifier: GPL-3.0-or-later
// EncryptStream / DecryptStream: the container's payload enciphered in place,
// block by block, with padding to whole blocks (docs/FORMAT.md, "Encryption").
// There is no key check here: a wrong key gives wrong bytes, which the
// container catches with its signature.
#include <algorithm>
#include <cstdint>

#include "container/Blowfish.h"
#include "container/ECorruptFile.h"
#include "container/EWeakKey.h"
#include "container/ProgressStream.h"
#include "container/QuavStreamRoutines.h"
#include "platform/Exceptions.h"
#include "platform/MemoryStream.h"

namespace kadrix::QuavStreamRoutines {
namespace {

void AppendPadding(MemoryStream& stream) {
  const int64_t padding = Blowfish::paddingFor(stream.size());
  uint8_t tail[Blowfish::kBlockSize + 1];
  for (int64_t i = 0; i < padding; ++i) tail[i] = 1;
  tail[padding] = static_cast<uint8_t>(padding);
  stream.seek(stream.size());
  stream.write(tail, padding + 1);
}

// Applies cipherBlocks(data, blocks) to the whole of size bytes (a multiple
// of the block size), in pieces of ProgressStream::kStep bytes when there is
// a hook to tell. ECB: the pieces give the same bytes as one call.
template <class CipherBlocks>
void inPieces(uint8_t* data, int64_t size, const ProgressHook* progress, CipherBlocks cipherBlocks) {
  if (progress == nullptr || !*progress) {
    cipherBlocks(data, static_cast<size_t>(size) / Blowfish::kBlockSize);
    return;
  }
  static_assert(ProgressStream::kStep % Blowfish::kBlockSize == 0);
  ProgressStream::report(*progress, 0, size);
  for (int64_t done = 0; done < size;) {
    const int64_t piece = std::min(size - done, ProgressStream::kStep);
    cipherBlocks(data + done, static_cast<size_t>(piece) / Blowfish::kBlockSize);
    done += piece;
    ProgressStream::report(*progress, done, size);
  }
}

}  // namespace

void EncryptStream(MemoryStream& stream, std::string_view key) { EncryptStream(stream, key, nullptr); }

void EncryptStream(MemoryStream& stream, std::string_view key, const ProgressHook* progress) {
  if (stream.size() == 0) return;
  Blowfish cipher;
  // Keying first: an unusable key throws before a byte of the stream changes.
  // A refused key must not let the caller store the bytes as if they were
  // enciphered, so it is an error here rather than a silent no-op.
  if (!cipher.SetCipherKey(key)) throw EWeakKey();
  AppendPadding(stream);
  inPieces(stream.data(), stream.size(), progress,
           [&cipher](uint8_t* data, size_t blocks) { cipher.encryptBlocks(data, blocks); });
}

void DecryptStream(MemoryStream& stream, std::string_view key) { DecryptStream(stream, key, nullptr); }

void DecryptStream(MemoryStream& stream, std::string_view key, const ProgressHook* progress) {
  if (stream.size() == 0) return;
  Blowfish cipher;
  // A refused key leaves the stream as it is: files saved that way by other
  // copies of the program hold their payload unenciphered.
  if (!cipher.SetCipherKey(key)) return;
  const int64_t size = stream.size();
  inPieces(stream.data(), size, progress,
           [&cipher](uint8_t* data, size_t blocks) { cipher.decryptBlocks(data, blocks); });
  const int64_t padding = stream.data()[size - 1];
  if (padding > size - 1) throw ECorruptFile(CorruptLayer::Cipher);
  stream.setSize(size - padding - 1);
  stream.seek(stream.size());
}

}  // namespace kadrix::QuavStreamRoutines
