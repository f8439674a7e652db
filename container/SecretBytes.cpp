// SPDX-License-Identifier: GPL-3.0-or-later
#include "container/SecretBytes.h"

// Standard
#include <cstring>
#include <new>
#include <utility>

// Libraries
#include <sodium.h>

namespace kadrix {

namespace {

// A guarded block of size bytes (size > 0). libsodium sets up its page
// sizes once, in sodium_init, before the first block.
char* guardedBlock(size_t size) {
  if (sodium_init() < 0) throw std::bad_alloc();
  void* block = sodium_malloc(size);
  if (block == nullptr) throw std::bad_alloc();
  return static_cast<char*>(block);
}

}  // namespace

void WipeSecret(std::string& secret) {
  // The whole capacity: bytes of a longer earlier value may linger past size.
  secret.resize(secret.capacity());
  sodium_memzero(secret.data(), secret.size());
  secret.clear();
}

SecretBytes::SecretBytes(std::string&& bytes) : SecretBytes(bytes.data(), bytes.size()) { WipeSecret(bytes); }

SecretBytes::SecretBytes(const void* data, size_t size) {
  if (size == 0) return;
  data_ = guardedBlock(size);
  std::memcpy(data_, data, size);
  size_ = size;
}

SecretBytes SecretBytes::gathered(std::span<const std::span<const uint8_t>> parts) {
  size_t total = 0;
  for (const std::span<const uint8_t> part : parts) total += part.size();
  SecretBytes block;
  if (total == 0) return block;
  block.data_ = guardedBlock(total);
  block.size_ = total;
  char* at = block.data_;
  for (const std::span<const uint8_t> part : parts) {
    if (!part.empty()) std::memcpy(at, part.data(), part.size());
    at += part.size();
  }
  return block;
}

SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

bool SecretBytes::equals(std::string_view other) const {
  if (other.size() != size_) return false;
  return size_ == 0 || sodium_memcmp(data_, other.data(), size_) == 0;
}

void SecretBytes::release() noexcept {
  // sodium_free overwrites the block with zeros before it gives it back.
  if (data_ != nullptr) sodium_free(data_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace kadrix
