// Pair blocks of the blocked engine's sweeps: stretches of a run that act on one pair of positions (two-
// position operations with the one-position ones around them) multiplied into one 4x4 matrix (kind 13),
// where the sweep applies that matrix for fewer register products than the operations one by one.
// The run's effect is unchanged up to the rounding of the matrix products. Pure; any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "core/op.h"

namespace ph::blk {

// Register products per register of a sweep for a 4x4 matrix (16) and for one operation of the run. A
// block is fused when its operations cost at least kPairCost + kPairMargin: the margin pays for the
// lane shuffles and coefficient loads of the 4x4 products.
inline constexpr double kPairCost = 16.0;
inline constexpr double kPairMargin = 2.0;
double sweep_cost(const Op& op);

// The run ops[0, count) with its paying pair blocks replaced by kind 13 operations (`target` the lower
// position, `second` the higher, `matrix4` row-major over the pair index bit 0 = target, bit 1 = second).
// Empty when no block pays. Positions are those the run names; kinds 0 to 5 only.
std::vector<Op> fuse_pair_blocks(const Op* ops, uint64_t count);

}  // namespace ph::blk
