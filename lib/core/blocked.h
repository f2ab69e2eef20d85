// The blocked engine: a run of unitary operations (kinds 0 to 5, unconditioned, every position below
// `bits`) applied to blocks of 2^bits consecutive amplitudes, each block loaded once into a per-thread
// split real/imaginary working copy and stored once. Blocks are disjoint, so parts may run at once.
#pragma once

#include <vector>

#include "core/op.h"

namespace ph {

// Applies ops[first, last) to the blocks numbered [begin, end) of `amps`. The per-thread working copy
// lives for the thread's life. A kind outside 0 to 5 raises std::logic_error "not a block op".
void blocked_body(cplx* amps, int bits, const std::vector<Op>& ops, unsigned long first, unsigned long last,
                  unsigned long long begin, unsigned long long end);

// Checks a run against the engine's requirements (kinds 0 to 5, positions below bits, kind 5 tables of
// 2 * 2^bits doubles): std::logic_error "not a block op" for another kind, another logic error for a
// position or table that does not fit. Call it before starting pool jobs, which must not throw.
void check_block_run(const std::vector<Op>& ops, unsigned long first, unsigned long last, int bits);

// The shortest stretch of diagonal operations worth folding into one kind 5 table before a run. The
// widest instruction set applies phases and diagonal matrices inside its sweeps at the cost of a few
// register products, while a table over the block is read again for every block; there only long
// stretches pay. Elsewhere every operation is a pass over the block, and two already pay.
unsigned long table_stretch_min();

// The calling thread's working copy of a block: two arrays of at least `doubles` entries each, both on a
// cache line, kept for the thread's life and shared by the blocked engine and the bit permutations.
// Contents are undefined; at most one user at a time per thread.
struct WorkingCopy {
  double* re;
  double* im;
};
WorkingCopy working_copy(unsigned long long doubles);

// Parts asked for a blocked run over a state of n qubits: 1 for a single block or below 18 qubits,
// else run_threads.
int blocked_parts(int n, int bits);

}  // namespace ph
