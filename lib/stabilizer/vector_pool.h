// Spare amplitude vectors of one depth-first sampling run, kept by power-of-two capacity so the branches of
// later shots reuse the memory of earlier ones instead of asking the allocator (which hands freed memory
// back to the system and faults it in again, page by page). Owned by one thread; never shrinks a vector.
// Spare memory stays below the largest amount the run held in use at once.
#pragma once

#include <cstdint>
#include <vector>

#include "stabilizer/frame_kernels.h"

namespace rf {

class VectorPool {
 public:
  // An empty vector with room for at least `size` amplitudes.
  Vec take(uint64_t size);

  // A copy of `from` in a vector from the pool.
  Vec copy(const Vec& from);

  // Gives `v` room for `size` amplitudes: nothing happens when it has it, else its values move to a
  // larger vector from the pool.
  void reserve(Vec& v, uint64_t size);

  // Takes `v` back (its values are dropped; `v` is left empty). Vectors from elsewhere are welcome too.
  void give(Vec&& v);

  uint64_t spare_bytes() const { return spare_bytes_; }

 private:
  std::vector<Vec> spare_[64];  // by the floor of log2 of the capacity
  uint64_t used_bytes_ = 0;
  uint64_t peak_used_bytes_ = 0;
  uint64_t spare_bytes_ = 0;
};

}  // namespace rf
