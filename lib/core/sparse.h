// The sparse start state: the non-zero amplitudes of a state that has not yet spread, as a map from basis
// index to amplitude, bounded by a cap. Used by the thread that runs one group; no pool jobs.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "core/op.h"

namespace ph {

struct Sparse {
  // |0...0> with at most `cap` entries.
  explicit Sparse(uint64_t cap_entries) : amplitudes{{0, cplx(1.0, 0.0)}}, cap(cap_entries) {}

  // Applies op and returns true, or returns false and leaves the map exactly as it was: for a conditioned
  // operation, a kind other than 0 to 4 and 6, or a result of more than `cap` entries.
  bool apply(const Op& op);

  std::unordered_map<uint64_t, cplx> amplitudes;
  uint64_t cap;
};

}  // namespace ph
