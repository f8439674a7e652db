// SPDX-License-Identifier: GPL-3.0-or-later
// SecretBytes: the one owner of a secret (a password's bytes, a key, a copied
// picture of a protected package). Its bytes live in a guarded block of
// their own (libsodium's sodium_malloc): locked in memory so they are never
// written to swap, left out of core dumps, and fenced by pages no one may
// touch, so a read past either end faults instead of leaking. The block is
// overwritten with zeros when it goes: on destruction, on assignment and on
// reset. Copying is refused, so a secret exists once; a move hands the
// block over without copying a byte.
//
// A secret handed over in a std::string is copied into the block and the
// string is wiped (WipeSecret: its whole capacity zeroed, then emptied), so
// a key asked for through a plain string leaves no copy behind.
//
// Not thread-safe; a SecretBytes belongs to one thread at a time.
#pragma once

// Standard
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kadrix {

// Overwrites a secret's bytes (its whole capacity) with zeros and empties it.
void WipeSecret(std::string& secret);

class SecretBytes {
 public:
  SecretBytes() = default;
  // Takes the bytes; the string handed over is left wiped. Not explicit, so
  // whatever hands a key back as a string hands it into guarded memory.
  SecretBytes(std::string&& bytes);  // NOLINT(google-explicit-constructor)
  // Copies size bytes from data; wiping the original is the caller's.
  SecretBytes(const void* data, size_t size);
  // Copies the parts one after the other into one block (one block for many
  // secrets: each block takes pages of its own).
  static SecretBytes gathered(std::span<const std::span<const uint8_t>> parts);
  SecretBytes(SecretBytes&& other) noexcept;
  SecretBytes& operator=(SecretBytes&& other) noexcept;
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  ~SecretBytes() { release(); }

  // A second owner of the same bytes, for the rare place that must keep one
  // apart (a key tried before it is accepted).
  SecretBytes copy() const { return SecretBytes(data_, size_); }
  void reset() { release(); }

  // Never a null pointer, also when empty (C interfaces take none).
  std::string_view view() const { return {data(), size_}; }
  const char* data() const { return data_ != nullptr ? data_ : ""; }
  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }

  // Compares in a time that does not depend on where the bytes differ.
  bool equals(std::string_view other) const;
  friend bool operator==(const SecretBytes& a, std::string_view b) { return a.equals(b); }

 private:
  void release() noexcept;

  char* data_ = nullptr;  // a guarded block, or null when empty
  size_t size_ = 0;
};

}  // namespace kadrix
