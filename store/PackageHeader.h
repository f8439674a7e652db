// SPDX-License-Identifier: GPL-3.0-or-later
// PackageHeader: what marks a package file, in one place (docs/FORMAT.md,
// sections 3 and 4): the flag bytes, the entries block's signature, the name
// of the entry holding the inner package, and the test that tells a package
// file from any other file.
//
// isPackageFile is for refusing to replace a file that is not a package
// (kadrix-pak's create); it reads at most the file's first 64 KiB and never
// asks for a key. It takes a file for a package when its flag bytes are
// values a writer writes (20 or 26, then 20, 2A or 53) and what follows them
// is what those flags promise:
//   - stored, not encrypted: the entries block's signature;
//   - compressed, not encrypted: a stream header and first block that
//     decode to the signature;
//   - encrypted: either of the above (a payload left unenciphered under a
//     weak key), or enciphered blocks: a payload of whole 8-byte blocks, at
//     least two, that is not text (a text file holds no control byte but
//     tab, line feed, form feed and carriage return; enciphered bytes hold
//     one in ten);
//   - sealed: the whole prefix as a reader checks it (version, the cost
//     within the caps, a length that cuts into whole chunks).
// A file cut short of what its flags promise is no package. Stream errors
// pass through.
#pragma once

// Standard
#include <cstdint>
#include <span>

namespace kadrix {

class Stream;

namespace PackageHeader {

// Byte 0: the payload is compressed, or stored.
inline constexpr uint8_t kCompressedFlag = 0x26;
inline constexpr uint8_t kStoredFlag = 0x20;
// Byte 1: the payload is encrypted in the compatible mode, or neither
// encrypted nor sealed (the sealed flag is SealedStream::kSealedFlag).
inline constexpr uint8_t kEncryptedFlag = 0x2A;
inline constexpr uint8_t kPlainFlag = 0x20;
// The first bytes of an entries block.
inline constexpr uint8_t kSignature[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};

// Whether name is the inner package entry's name, letter case ignored (its
// letters are ASCII, and no other Windows-1250 letter folds to one of them).
bool isPayloadName(std::span<const uint8_t> name);

// Whether file, read from its start, is a package file (see above).
bool isPackageFile(Stream& file);

}  // namespace PackageHeader

}  // namespace kadrix
