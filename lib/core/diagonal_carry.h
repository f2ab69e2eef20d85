// Diagonal carry for the blocked engine's sweeps: a one-position matrix M = diag(m00, m11) · U, U with
// ones on its diagonal, costs the sweep half the register products of M when diag(m00, m11) is carried
// forward (it commutes with phases, diagonal tables and operations on other positions) and folded into
// the columns of the next matrix or pair block on the same position. The run's effect is unchanged up to
// rounding. Pure; any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "core/op.h"

namespace ph::blk {

// The run ops[0, count) with the diagonal of every one-position matrix that a later matrix or pair block
// on its position takes over carried to that operation (kinds 0 to 5 and 13). Empty when nothing is
// carried. A matrix is split only when both diagonal entries have a magnitude of at least kCarryMin, so
// that no quotient of the split grows large.
inline constexpr double kCarryMin = 1.0 / 64;
std::vector<Op> carry_diagonals(const Op* ops, uint64_t count);

}  // namespace ph::blk
