// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/EncoderInputs.h"

#include <algorithm>
#include <iterator>

namespace kadrix::test {

namespace {

// splitmix64: a different, well-mixed stream for every seed.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  uint64_t next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [lo, hi].
  size_t in(size_t lo, size_t hi) { return lo + static_cast<size_t>(next() % (hi - lo + 1)); }
  uint8_t byte() { return static_cast<uint8_t>(next()); }

 private:
  uint64_t s_;
};

// Bytes from an alphabet of k symbols, so that equally long matches abound.
void appendFromAlphabet(Rng& rng, std::vector<uint8_t>& v, size_t n, unsigned k, uint8_t base) {
  for (size_t i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(base + rng.next() % k));
}

// Copies of earlier bytes at distances drawn around d (never beyond what is
// there), mixed with fresh bytes from a small alphabet.
void appendRepeats(Rng& rng, std::vector<uint8_t>& v, size_t n, size_t d, size_t spread, unsigned k) {
  const size_t end = v.size() + n;
  while (v.size() < end) {
    const size_t want = std::min(end - v.size(), rng.in(1, rng.in(0, 3) == 0 ? 300 : 12));
    const size_t dist = std::min(v.size(), d - std::min(d, spread) + rng.in(0, 2 * spread));
    if (dist == 0 || rng.in(0, 4) == 0) {
      appendFromAlphabet(rng, v, want, k, 'a');
    } else {
      for (size_t i = 0; i < want; ++i) v.push_back(v[v.size() - dist]);
    }
  }
}

// Sizes where the window slides, the first read ends, or a block fills up.
size_t interestingSize(Rng& rng) {
  static const size_t kPoints[] = {8192, 8448, 16384, 16640, 24576, 24832, 14544, 16360, 29088, 32768, 65536};
  const size_t p = kPoints[rng.in(0, std::size(kPoints) - 1)];
  return p - std::min<size_t>(p, 300) + rng.in(0, 600);
}

}  // namespace

std::vector<uint8_t> encoderInput(uint64_t seed) {
  Rng rng(seed);
  std::vector<uint8_t> v;
  const bool large = rng.in(0, 255) == 0;
  const size_t n = large ? (rng.in(0, 1) ? interestingSize(rng) : rng.in(2000, 70000))
                         : rng.in(0, rng.in(0, 3) ? 300 : 2000);
  v.reserve(n);
  switch (rng.in(0, 6)) {
    case 0:  // small alphabet
      appendFromAlphabet(rng, v, n, static_cast<unsigned>(rng.in(1, 4)), rng.byte());
      break;
    case 1:  // runs of one byte with random lengths, some of them long
      while (v.size() < n) {
        const size_t len = std::min(n - v.size(), rng.in(1, rng.in(0, 3) ? 20 : 700));
        v.insert(v.end(), len, static_cast<uint8_t>(rng.in(0, 3)));
      }
      break;
    case 2:  // repeats at distances around the window size
      appendRepeats(rng, v, n, 8192, rng.in(0, 12), static_cast<unsigned>(rng.in(2, 256)));
      break;
    case 3:  // repeats at any distance, small alphabet
      appendRepeats(rng, v, n, rng.in(1, 9000), rng.in(0, 8), static_cast<unsigned>(rng.in(1, 6)));
      break;
    case 4:  // periodic with noise
    {
      const size_t period = rng.in(1, rng.in(0, 1) ? 16 : 400);
      appendFromAlphabet(rng, v, std::min(n, period), 256, 0);
      const size_t noise = rng.in(0, 1) ? 0 : rng.in(1, 200);
      while (v.size() < n) v.push_back(noise && rng.in(0, noise) == 0 ? rng.byte() : v[v.size() - period]);
      break;
    }
    case 5:  // random bytes (literals; fills blocks item by item)
      for (size_t i = 0; i < n; ++i) v.push_back(rng.byte());
      break;
    default:  // a random prefix, then a long repeat that runs into the end
    {
      const size_t head = std::min(n, rng.in(0, 9000));
      appendFromAlphabet(rng, v, head, static_cast<unsigned>(rng.in(2, 256)), 0);
      if (!v.empty()) {
        const size_t dist = rng.in(1, std::min<size_t>(v.size(), 8192));
        while (v.size() < n) v.push_back(v[v.size() - dist]);
      }
      break;
    }
  }
  v.resize(n);
  return v;
}

}  // namespace kadrix::test
