// SPDX-License-Identifier: GPL-3.0-or-later
// TQuavStreams: a set of named byte streams (entries) held in memory and
// written to one container file, or read back from one. The file's layout is
// described in docs/FORMAT.md ("Container file", and "Sealed mode" for the
// sealed payload).
//
// Entries are kept sorted by name ignoring letter case (ASCII and the
// Windows-1250 letters), and names are unique ignoring case: adding under a
// name already present replaces the bytes and keeps the first spelling. A
// save writes them in that order; a load accepts any order and keeps, for
// names equal ignoring case, the first spelling and the last bytes.
//
// Protection: two modes. The compatible one (Encrypted) is the block cipher
// keyed with the key's bytes as they are; other copies of the program read
// it. The sealed one (Sealed) derives its key from the password and
// authenticates every byte; only this program reads it. Sealed takes
// precedence when both are set. The key of the compatible mode is
// Windows-1250 bytes, the sealed mode's is UTF-8, taken whole.
//
// Errors: a payload that cannot be decoded (wrong key, damage, a file of
// another kind, a file under 2 bytes, a block ending inside a count, name or
// size field, a negative data size, a sealed payload that does not open or
// whose header states a cost beyond SealedStream's caps) calls OnCorrupt once
// and raises ECorruptFile of the Container layer ("Plik jest uszkodzony.");
// an entry whose data runs past the payload raises EReadError, the cut-off
// (naming the file when loading from one; the entries read before it stay);
// the file's own errors (EFOpenError, EFReadError, EFCreateError,
// EWriteError) pass through. Lack of memory in any stage of a load (reading,
// unsealing or deciphering, decompressing, the entries) raises std::bad_alloc,
// never damage and without OnCorrupt. A failed load leaves Compressed, Encrypted,
// Sealed and Key unchanged. Saving with Encrypted set and a key the cipher
// refuses raises EWeakKey, or with a key whose length is a multiple of 256
// raises EKeyWithoutBytes; saving with Sealed set and an empty key raises
// EKeyWithoutBytes too; an entry larger than 2147483647 bytes, or, when
// compressing, an entries block larger than that (the sizes are signed 32-bit
// fields) raises ETooLarge; all before anything is written (SaveToFile: before
// the file is created, and after the sealed key has been derived).
//
// Memory: sizes are checked against the bytes present before anything is
// allocated for them. Saving reads the entries where they are, never
// gathering the entries block (only a compressed payload is held in memory).
// Loading reads the file once, straight into a block sized from the file's
// size, deciphers it there, and decodes a compressed payload straight into a
// block sized from its stated size, giving back the payload's memory as it
// is consumed. That entries block is kept as it is and each loaded entry is
// only the place of its record in it (8 bytes; a record takes at least 6),
// so whatever the entries, loading holds the block and at most 1.4 times its
// size besides. TakeStream of an entry holding at least half the block (a
// package) hands the block over where the entry's bytes lie, without moving
// them; the other entries' records are first copied into a block of their
// own.
//
// Progress: with an OnProgress hook, saving and loading tell it how far they
// have come, as (done, total) over the whole operation (reading or writing
// the file, the codec and the cipher each take an equal share of total), at
// least every ProgressStream::kStep bytes. When the hook returns false the
// work stops with EOperationCancelled: a load then leaves the entries,
// Compressed, Encrypted and Key as they were, without calling OnCorrupt; a
// save leaves dest holding part of the file. The bytes written are the same
// with or without a hook.
//
// Secrets: Key is wiped when it is replaced and when the component goes; a
// sealed payload's derived key never leaves SealedStream.
//
// The component owns its entries' bytes. It is not thread-safe; use one
// instance from one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "container/ECorruptFile.h"
#include "container/EWeakKey.h"
#include "container/ProgressStream.h"
#include "container/SealedStream.h"
#include "container/SecretBytes.h"
#include "platform/MemoryStream.h"

namespace kadrix {

// An entry name longer than the 16-bit length field can hold.
class ENameTooLong : public Exception {
 public:
  ENameTooLong();
};

class Blowfish;
class ByteChainStream;
class Stream;

class TQuavStreams {
 public:
  // Asked for the key while an encrypted file is loaded; whatever it returns,
  // the empty key included, is the key tried. A std::string returned goes
  // into guarded memory and is wiped.
  using TOnAskForKey = std::function<SecretBytes(TQuavStreams& sender)>;
  // Told that a file is being rejected as damaged, just before ECorruptFile.
  using TNotifyEvent = std::function<void(TQuavStreams& sender)>;

  // Longest name an entry can have (the name length is a 16-bit field).
  static constexpr size_t kMaxNameLength = 65535;

  // Compressed true, Encrypted false, Key empty, no events, no entries.
  TQuavStreams();
  ~TQuavStreams();
  TQuavStreams(const TQuavStreams&) = delete;
  TQuavStreams& operator=(const TQuavStreams&) = delete;

  // Saving compresses the payload. After a successful load: whether the file
  // read was compressed.
  bool Compressed() const { return compressed_; }
  void SetCompressed(bool value) { compressed_ = value; }
  // Saving encrypts the payload, but only if Key is not empty. After a
  // successful load: whether the file read was encrypted.
  bool Encrypted() const { return encrypted_; }
  void SetEncrypted(bool value) { encrypted_ = value; }
  // Saving seals the payload, but only if Key is not empty (an empty Key
  // raises); takes precedence over Encrypted. After a successful load:
  // whether the file read was sealed (Encrypted is then false).
  bool Sealed() const { return sealed_; }
  void SetSealed(bool value) { sealed_ = value; }
  // The key, as bytes: Windows-1250 for the compatible mode, UTF-8 for the
  // sealed mode. After a successful load of an encrypted or sealed file: the
  // key it was read with.
  const SecretBytes& Key() const { return key_; }
  void SetKey(std::string value);
  void SetKey(SecretBytes value) { key_ = std::move(value); }
  // Cost of deriving a sealed key on save (loading uses the file's own).
  // SealCost::Default() unless changed; only tests and fuzzing lower it.
  SealCost SealingCost() const { return sealCost_; }
  void SetSealingCost(SealCost value) { sealCost_ = value; }

  // The mode whose key OnAskForKey is being asked for.
  enum class KeyMode { Encrypted, Sealed };
  // While OnAskForKey runs: which mode the file being loaded uses, so that
  // the handler can give the key in that mode's encoding.
  KeyMode KeyAskedFor() const { return keyAskedFor_; }

  const TOnAskForKey& OnAskForKey() const { return onAskForKey_; }
  void SetOnAskForKey(TOnAskForKey handler) { onAskForKey_ = std::move(handler); }
  const TNotifyEvent& OnCorrupt() const { return onCorrupt_; }
  void SetOnCorrupt(TNotifyEvent handler) { onCorrupt_ = std::move(handler); }
  // Told how far saving and loading have come; an empty hook: not told.
  const ProgressHook& OnProgress() const { return onProgress_; }
  void SetOnProgress(ProgressHook handler) { onProgress_ = std::move(handler); }

  // Adds a copy of stream's whole content (read from its start; stream is left
  // at its end) as the entry name. An empty name or no stream does nothing.
  // Throws ENameTooLong for a name longer than kMaxNameLength bytes.
  void AddStream(const std::string& name, Stream* stream);
  void AddStream(const std::string& name, Stream& stream) { AddStream(name, &stream); }
  // Same, but takes stream's bytes over without copying; stream is left empty.
  void AddStream(const std::string& name, MemoryStream&& stream);

  // Appends the entry's whole content to dest at dest's position, then sets
  // dest's position to 0 (also when the name is absent). An empty name does
  // nothing at all. The name is looked up ignoring case.
  void GetStream(const std::string& name, Stream& dest) const;
  // The entry's bytes where they lie, or nothing when absent; valid until the
  // entries change. The name is looked up ignoring case.
  std::optional<std::span<const uint8_t>> FindStream(const std::string& name) const;
  // Moves the entry's bytes into dest (its old content released, position 0)
  // and removes the entry. Returns false, leaving dest alone, when absent.
  bool TakeStream(const std::string& name, MemoryStream& dest);

  // Number of entries and their names, in the sorted order.
  size_t StreamCount() const { return entries_.size(); }
  // StreamName raises std::out_of_range for an index past the end.
  std::string StreamName(size_t index) const;

  // Releases all entries.
  void ClearStreams();

  // Creates (truncates) the file and saves into it; the file is closed also
  // when saving fails.
  void SaveToFile(const std::string& fileName);
  // Writes the two flag bytes and the payload at dest's position.
  void SaveToStream(Stream& dest);
  // Opens the existing file and loads from it; closed also when loading fails.
  void LoadFromFile(const std::string& fileName);
  // Reads a container from the whole of src, replacing the entries.
  void LoadFromStream(Stream& src);

  // The bytes of a stored, unencrypted container file holding the one entry
  // name of size bytes, up to where that entry's bytes begin: what
  // SaveToStream writes in front of them. For writing such a file as its
  // entry's bytes come, without holding them. Throws ETooLarge when size does
  // not fit its field, ENameTooLong for a name AddStream refuses.
  static void WriteSingleEntryHead(Stream& dest, std::string_view name, int64_t size);

 private:
  // An entry: the place of its record in block_ (>= 0), or ~i for an entry
  // added as a stream of its own, owned_[i].
  using Ref = int64_t;
  struct Owned {
    std::string name;
    std::unique_ptr<MemoryStream> stream;
  };

  // Lays out the entries block: the small fields go into fields, the entries'
  // bytes are referenced where they are.
  void WriteEntries(MemoryStream& fields, ByteChainStream& block) const;
  static void WriteEntryName(Stream& dest, std::string_view name);
  // The stages of a load (see LoadFromStream). readPayload reads size bytes
  // of src into payload; askKey puts the key to try for mode into key (the
  // one asked for through OnAskForKey, else key as it is); refusingDamage
  // runs a stage and turns whatever it raises, but a stop and lack of memory,
  // into RaiseCorrupt.
  static void readPayload(Stream& src, int64_t size, MemoryStream& payload, const ProgressHook* progress);
  void askKey(KeyMode mode, SecretBytes& key);
  template <typename Stage>
  void refusingDamage(Stage&& stage);
  // Takes the entries block over from entries (left empty once its signature
  // is checked) and lists its records as the entries.
  void ReadEntries(MemoryStream& entries);
  void CheckSignature(MemoryStream& stream);
  [[noreturn]] void RaiseCorrupt();

  // Raises ETooLarge when an entry, or the block a compressed save would
  // compress, is larger than its signed 32-bit size field can state.
  void checkSizesForSave() const;
  // Whether saving seals: Sealed set (the key is checked by the Sealer).
  bool sealsOnSave() const { return sealed_; }
  // Whether saving encrypts: Encrypted set, not sealing, and Key not empty.
  bool encryptsOnSave() const { return !sealed_ && encrypted_ && !key_.empty(); }
  // The sealer for a sealed save (its key derived), or nullptr.
  std::unique_ptr<SealedStream::Sealer> sealerForSave() const;
  // SaveToStream with the sealer already made (nullptr: not sealing).
  void saveTo(Stream& dest, SealedStream::Sealer* sealer);
  // Keys cipher with Key; throws (EWeakKey for a refused key) before saving
  // has written anything.
  void keyForSave(Blowfish& cipher) const;
  // Puts (name, stream) at its sorted place, or gives the entry whose name
  // equals it ignoring case the new bytes.
  void putEntry(const std::string& name, std::unique_ptr<MemoryStream> stream);
  // An entry's name and bytes, where they lie.
  std::string_view nameOf(Ref ref) const;
  std::span<const uint8_t> bytesOf(Ref ref) const;
  // Keeps (name, stream) in owned_ and returns its Ref; releaseOwned lets it go.
  Ref addOwned(std::string name, std::unique_ptr<MemoryStream> stream);
  void releaseOwned(Ref ref);
  // The whole record at ref in block: fields, name and bytes.
  static int64_t recordSize(const MemoryStream& block, Ref ref);
  // Copies the records of the loaded entries but entries_[skipped], in list
  // order, into rest.
  void otherRecords(size_t skipped, MemoryStream& rest) const;
  // Index of the first entry not ordered before name.
  size_t lowerBound(const std::string& name) const;
  const Ref* find(const std::string& name) const;

  bool compressed_ = true;
  bool encrypted_ = false;
  bool sealed_ = false;
  SecretBytes key_;
  SealCost sealCost_ = SealCost::Default();
  KeyMode keyAskedFor_ = KeyMode::Encrypted;
  TOnAskForKey onAskForKey_;
  TNotifyEvent onCorrupt_;
  ProgressHook onProgress_;
  MemoryStream block_;        // the entries block last loaded
  std::vector<Owned> owned_;  // entries added as streams (holes are empty)
  bool secretBlock_ = false;  // block_ came from an encrypted or sealed file
  std::vector<Ref> entries_;  // the StreamList, kept sorted by name
};

}  // namespace kadrix
