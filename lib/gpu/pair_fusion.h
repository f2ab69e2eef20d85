// Pair fusion of a tile's pending run: blocks of operations on one qubit pair become one 4x4 operation
// (kind 13) or, for a diagonal product, three commuting diagonal operations, when the cost model says so.
// Pure functions of their arguments and the start settings; any thread.
#pragma once

#include <array>
#include <vector>

#include "core/op.h"

namespace ph {

// The cost of one operation in the model of the fusion.
double pair_op_cost(const Op& op);

// The operation as a 4x4 matrix on the pair index (bit q0) + 2 (bit q1), row-major. "Pair fusion: gate
// outside the pair" or "Pair fusion: unsupported gate" (std::invalid_argument).
std::array<cplx, 16> pair_matrix(const Op& op, int q0, int q1);

// Rewrites the run (tile-local operations) without changing its effect. n is the state width, `single`
// whether the state stores single precision.
void merge_pairs(std::vector<Op>& run, int n, bool single);

}  // namespace ph
