// Whole-range application of one unitary operation (kinds 0 to 5) to an amplitude array. Reentrant: pool
// parts may call it at once on disjoint ranges. The vectorised variant is the one `active_isa` names.
#pragma once

#include <cstdint>

#include "core/op.h"

namespace ph {

// Applies op to [begin, end) of amps. For kinds 0, 1 and 2 an index is a pair number (the pair's index
// with bit `target` clear is the pair number with a 0 inserted at `target`); for kinds 3, 4 and 5 it is
// an amplitude index. Any other kind: std::logic_error "not a kernel op".
void kernel(cplx* amps, const Op& op, unsigned long long begin, unsigned long long end);

}  // namespace ph
