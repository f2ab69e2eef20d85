// The dense step of the group runner: a group that no cheaper method took, simulated as a full vector of
// 2^w amplitudes on the processor (trajectories for dynamic programs, sparse start, blocked runs with
// qubit permutations), then sampled, measured for <Z> or written out as a state.
#pragma once

#include <cstdint>
#include <vector>

#include "core/run/group_runner.h"

namespace ph {

RegisterResult run_dense(const GroupTask& task, const RunContext& ctx);

// True when the processor's work budget refuses a dense run of w qubits with `operations` operations
// ("Work budget exceeded"): trajectories (the shots of a dynamic program) x operations x 2^w.
bool dense_over_budget(int w, size_t operations, bool dynamic, int shots);

}  // namespace ph
