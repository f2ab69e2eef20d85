// The outcome distribution of a stabilizer state: uniform over base XOR the span of independent
// generator masks. Filled by the Clifford fast path; a plain value owned by one thread at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "core/random.h"

namespace cl {

struct State {
  int n = 0;
  uint64_t base = 0;
  std::vector<uint64_t> generators;
  // Work lists of the scan that fills the state: reduced Z rows, their pivot bits and their signs.
  std::vector<uint64_t> zrows;
  std::vector<int> pivots;
  std::vector<uint8_t> signs;

  // The probability of each of the 2^n outcomes ("Clifford: exact distribution only up to 20 qubits").
  std::vector<double> exact() const;

  // `shots` outcome words; one 64-bit draw per shot selects the generators by its bits 0..k-1, none
  // when there is no generator.
  std::vector<uint64_t> sample(int shots, ph::Rng& rng) const;
};

}  // namespace cl
