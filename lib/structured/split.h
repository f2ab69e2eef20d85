// The split method's services used by the group runner: the search for a cut of a group into two halves
// joined by few bridges, and the run of a found plan. This build has no split simulator: the search
// finds no cut, so the group runner goes on with its next method.
#pragma once

#include <cstdint>
#include <vector>

#include "core/op.h"
#include "core/random.h"
#include "core/register_result.h"

namespace sp {

struct Plan {
  std::vector<uint8_t> side;  // 0 half A, 1 half B
  int size_a = 0;
  int size_b = 0;
  int bridges = 0;
};

bool find(int n, const std::vector<ph::Op>& ops, int half, int bridges, Plan& plan);

// Runs the prepared operations on the plan's two halves and fills the answer of the group (expectation
// for output z, shots for samples) with the split method's figures.
void run_plan(const Plan& plan, int n, const std::vector<ph::Op>& ops, bool z_output, uint64_t z_mask, int shots,
              ph::Rng& rng, ph::RegisterResult& result);

}  // namespace sp
