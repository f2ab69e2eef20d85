// The vectorisable inner loops shared by the whole-state kernel, one set per instruction set. Arrays are
// interleaved complex numbers (real, imaginary) of `count` entries; a matrix is 8 doubles m00..m11 (real,
// imaginary). Pure functions on caller-owned memory.
#pragma once

#include <cstdint>

#include "core/isa.h"

namespace ph {

struct AmpLoops {
  // x[k] *= (cr + i ci)
  void (*scale)(double* x, uint64_t count, double cr, double ci);
  // (x0[k], x1[k]) -> (m00 x0 + m01 x1, m10 x0 + m11 x1)
  void (*pairs)(double* x0, double* x1, uint64_t count, const double* m);
  // the same on adjacent pairs (x[2k], x[2k+1]), `count` pairs
  void (*adjacent)(double* x, uint64_t count, const double* m);
  // x[k] *= dr[k] + i di[k]
  void (*table)(double* x, const double* dr, const double* di, uint64_t count);
};

const AmpLoops& amp_loops(Isa isa);
const AmpLoops& amp_loops_plain();
const AmpLoops* amp_loops_avx2();    // null where not built
const AmpLoops* amp_loops_avx512();  // null where not built

}  // namespace ph
