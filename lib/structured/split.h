// The split method's services used by the group runner: the search for a cut of a group into two halves
// joined by few bridges, and the run of a found plan on the split simulator. Both run on the group
// runner's thread under the API lock; the run uses the worker pool and the run's generator.
#pragma once

#include <cstdint>
#include <vector>

#include "core/group_task.h"
#include "core/op.h"
#include "core/register_result.h"

namespace sp {

struct Plan {
  std::vector<uint8_t> side;  // 0 half A, 1 half B
  int size_a = 0;
  int size_b = 0;
  int bridges = 0;
};

// Searches a cut of the n qubits into two halves of at most `half` qubits joined by at most `bridges`
// CX or two-qubit phase operations, the one with the fewest amplitudes over all branch pairs. Writes the
// best cut into `plan` and answers true, or leaves `plan` untouched and answers false. Deterministic and
// single-threaded; with PH_SPLIT_DEBUG present it writes one search line to standard error.
bool find(int n, const std::vector<ph::Op>& ops, int half, int bridges, Plan& plan);

// Runs the prepared operations on the plan's two halves and fills the answer of the group (expectation
// for output z, shots and sample seconds for samples) with the split method's figures (bridges, run and
// permutation counters). Refuses a plan whose branches cannot fit the machine's memory with "Not enough
// memory for the state" before any branch is made.
void run_plan(const Plan& plan, const std::vector<ph::Op>& ops, const ph::GroupTask& task, const ph::RunContext& ctx,
              ph::RegisterResult& result);

}  // namespace sp
