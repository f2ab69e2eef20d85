// The run's random numbers: one MT19937-64 per run, seeded with the header seed and drawn from in a fixed
// order by every method, and the one way a 64-bit draw becomes a uniform number in [0, 1).
#pragma once

#include <cmath>
#include <cstdint>
#include <random>

namespace ph {

using Rng = std::mt19937_64;

// u = x * 2^-64; a value that rounds to 1 becomes the largest double below 1.
inline double uniform_from(uint64_t x) {
  const double u = static_cast<double>(x) * 0x1p-64;
  return u < 1.0 ? u : std::nextafter(1.0, 0.0);
}

inline double uniform(Rng& rng) { return uniform_from(rng()); }

}  // namespace ph
