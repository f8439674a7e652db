// SPDX-License-Identifier: GPL-3.0-or-later
// SecretBytes: the one owner of a secret (a password's bytes, a key). It
// holds them in a std::string and overwrites them with zeros whenever they
// go: on destruction, on assignment, on reset, and in whatever a move leaves
// behind (a short string's bytes are copied, not moved). Copying is refused,
// so a secret exists once.
//
// WipeSecret does the same to a plain std::string that held a secret: its
// whole capacity is zeroed, then it is emptied.
//
// Not thread-safe; a SecretBytes belongs to one thread at a time.
#pragma once

// Standard
#include <string>
#include <string_view>
#include <utility>

namespace kadrix {

// Overwrites a secret's bytes (its whole capacity) with zeros and empties it.
void WipeSecret(std::string& secret);

class SecretBytes {
 public:
  SecretBytes() = default;
  // Takes the bytes; the string handed over is left wiped.
  explicit SecretBytes(std::string&& bytes) : bytes_(std::move(bytes)) { WipeSecret(bytes); }
  SecretBytes(SecretBytes&& other) noexcept : bytes_(std::move(other.bytes_)) { WipeSecret(other.bytes_); }
  SecretBytes& operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
      WipeSecret(bytes_);
      bytes_ = std::move(other.bytes_);
      WipeSecret(other.bytes_);
    }
    return *this;
  }
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  ~SecretBytes() { WipeSecret(bytes_); }

  // A second owner of the same bytes, for the rare place that must keep one
  // apart (a key tried before it is accepted).
  SecretBytes copy() const { return SecretBytes(std::string(bytes_)); }
  void reset() { WipeSecret(bytes_); }

  const std::string& str() const { return bytes_; }
  std::string_view view() const { return bytes_; }
  bool empty() const { return bytes_.empty(); }
  size_t size() const { return bytes_.size(); }

 private:
  std::string bytes_;
};

}  // namespace kadrix
