// Draws of the split method from a 64-bit Mersenne Twister, in the method's own fixed forms.
#pragma once

#include <cstdint>
#include <random>

namespace sp {

// A uniform integer below r (r >= 1): the low bits of one 64-bit output (as many as r - 1 has), drawn
// again while the value is r or more.
inline uint64_t uniform_below(uint64_t r, std::mt19937_64& rng) {
  const int b = r <= 1 ? 0 : 64 - __builtin_clzll(r - 1);
  const uint64_t mask = b >= 64 ? ~uint64_t{0} : (uint64_t{1} << b) - 1;
  for (;;) {
    const uint64_t v = rng() & mask;
    if (v < r) return v;
  }
}

// One 64-bit output times 2^-64 (may round to 1).
inline double unit_draw(std::mt19937_64& rng) { return static_cast<double>(rng()) * 0x1p-64; }

}  // namespace sp
