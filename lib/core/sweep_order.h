// The order in which the blocked engine's sweeps take a run: operations on disjoint positions commute, so
// the run may go in any order that keeps, position by position, the order of the operations touching it.
// Gathering the operations that stay inside one set of tile positions lets a sweep take several layers of
// a circuit per visit of its tiles instead of a part of one. The run's effect is unchanged up to
// rounding. Pure; any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "core/op.h"

namespace ph::blk {

// The run ops[0, count) (kinds 0 to 5 and 13) reordered into groups: each group takes, in run order, the
// operations that need at most `tile_positions` positions at or above `lane_bits` together and touch no
// position of an operation it passes over. Kinds 1, 2 and 4 (steps of their own) stay between the same
// operations. Empty when the order is unchanged.
std::vector<Op> order_for_sweeps(const Op* ops, uint64_t count, int lane_bits, int tile_positions);

}  // namespace ph::blk
