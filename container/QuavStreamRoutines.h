// SPDX-License-Identifier: GPL-3.0-or-later
// QuavStreamRoutines: the codec and the cipher the container applies to its
// payload. The compressed stream and the encrypted stream are described in
// docs/FORMAT.md ("Compressed stream", "Encryption").
//
// Every call keeps its working state in a per-call object: the routines are
// re-entrant and may run on several threads at once.
//
// Each routine has a second form taking a progress hook (nullptr: none). It
// writes exactly the same bytes; the hook is told (done, total) at the start,
// at least every ProgressStream::kStep bytes of the work and at the end, in
// bytes of the source (of the stream, for the cipher). When the hook returns
// false the routine raises EOperationCancelled there; dest then holds part of
// the output, and a stream ciphered in place is left part done.
#pragma once

#include <string_view>

#include "container/ProgressStream.h"

namespace kadrix {

class Stream;
class MemoryStream;

namespace QuavStreamRoutines {

// Compresses source from its position to its end, writing the compressed form
// at dest's position. Source is left at its end, dest after the last byte.
// Never fails on data; stream errors pass through. More than 2147483647 bytes
// (the size field's limit) raise ETooLarge before
// anything is written.
void CompressStream(Stream& source, Stream& dest);
void CompressStream(Stream& source, Stream& dest, const ProgressHook* progress);

// Decompresses the compressed form at source's position into dest at dest's
// position, producing exactly the stated number of bytes. Throws ECorruptFile
// of the Codec layer ("Compressed file is corrupt") on a stream that is not
// decodable, including one whose body runs out (would need bits past its last
// byte) before the stated size is produced; dest then keeps the whole
// 8192-byte chunks produced before the error, and never more than the body
// accounts for.
void DecompressStream(Stream& source, Stream& dest);
void DecompressStream(Stream& source, Stream& dest, const ProgressHook* progress);

// Decompresses the compressed form at source's position into dest, replacing
// its content, with the same bytes and errors as DecompressStream. dest's
// block is sized once from the stated size (once that is checked against the
// body) and decoded into where the bytes stay, with no copy and no growth.
// After an error dest's content is unspecified.
void DecompressInto(Stream& source, MemoryStream& dest);
void DecompressInto(Stream& source, MemoryStream& dest, const ProgressHook* progress);

// Decompresses as much of the compressed form at source's position as is
// sound, for recovering a damaged payload: appends to dest, at its position,
// every byte the stream yields before its first fault (a field or code the
// format refuses, or the body running out), each byte only once every bit it
// came from has been read from the body, and never more than the stated size
// nor maxOutput bytes. Returns true when the stated size was produced whole
// (a stated size of 0 or below: nothing, and true). Never raises for the
// stream's sake; the source's and dest's own errors and lack of memory pass
// through. Slower than DecompressStream (each byte is checked on its own),
// and linear in what it produces.
bool DecompressUpToDamage(Stream& source, Stream& dest, int64_t maxOutput);

// Encrypts the whole content of stream in place (it grows by the padding and
// its count byte, 2 to 9 bytes); the position is left at the new end. An empty stream is left alone.
// Throws EKeyWithoutBytes for an empty key (or one whose length is a multiple
// of 256) and EWeakKey for a key the cipher refuses; the stream is then
// unchanged.
void EncryptStream(MemoryStream& stream, std::string_view key);
void EncryptStream(MemoryStream& stream, std::string_view key, const ProgressHook* progress);

// Decrypts the whole content of stream in place and removes the padding; the
// position is left at the new end. An empty stream is left alone. A key the
// cipher refuses leaves the stream unchanged (files written by other copies of
// the program that way still open). Throws EKeyWithoutBytes for an empty
// key, and ECorruptFile of the Cipher layer when the deciphered count byte
// exceeds size - 1 (wrong key or damage).
void DecryptStream(MemoryStream& stream, std::string_view key);
void DecryptStream(MemoryStream& stream, std::string_view key, const ProgressHook* progress);

}  // namespace QuavStreamRoutines
}  // namespace kadrix
