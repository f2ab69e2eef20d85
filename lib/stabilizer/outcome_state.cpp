/*
 * Turns a base word and generator masks into either the full probability table or random outcome
 * words. Both XOR a subset of the generators into base: exact walks through all subsets, while
 * sample lets random bits pick one per shot.
 */
#include "stabilizer/outcome_state.h"

#include <array>
#include <bit>
#include <stdexcept>

namespace cl {

std::vector<double> State::exact() const {
  if (n > 20) throw std::invalid_argument("Clifford: exact distribution only up to 20 qubits");
  std::vector<double> p(size_t{1} << n, 0.0);
  const size_t k = generators.size();
  const double weight = 1.0 / static_cast<double>(uint64_t{1} << k);
  for (uint64_t t = 0; t < (uint64_t{1} << k); ++t) {
    uint64_t word = base;
    for (size_t j = 0; j < k; ++j)
      if ((t >> j) & 1) word ^= generators[j];
    p[word] += weight;
  }
  return p;
}

std::vector<uint64_t> State::sample(int shots, ph::Rng& rng) const {
  std::vector<uint64_t> out(static_cast<size_t>(shots > 0 ? shots : 0), base);
  if (generators.empty()) return out;
  // One table of 256 XOR combinations per group of 8 generators (the last group padded with zeros).
  const size_t groups = (generators.size() + 7) / 8;
  std::vector<std::array<uint64_t, 256>> tables(groups);
  for (size_t g = 0; g < groups; ++g) {
    auto& t = tables[g];
    t[0] = 0;
    for (unsigned j = 1; j < 256; ++j) {
      const unsigned low = static_cast<unsigned>(std::countr_zero(j));
      const size_t idx = g * 8 + low;
      // Extends the entry with the lowest set bit cleared, which is already filled: t[6] is t[4]
      // XOR generator g * 8 + 1.
      t[j] = t[j & (j - 1)] ^ (idx < generators.size() ? generators[idx] : 0);
    }
  }
  for (uint64_t& word : out) {
    // The draw holds 64 selector bits, so there may be at most 64 generators.
    const uint64_t e = rng();
    uint64_t o = base;
    for (size_t g = 0; g < groups; ++g) o ^= tables[g][(e >> (8 * g)) & 0xff];
    word = o;
  }
  return out;
}

}  // namespace cl
