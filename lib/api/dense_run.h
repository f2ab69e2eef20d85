// The dense step of the group runner: a group that no cheaper method took, simulated as a full vector of
// 2^w amplitudes on the processor (trajectories for dynamic programs, sparse start, blocked runs with
// qubit permutations), then sampled, measured for <Z> or written out as a state.
#pragma once

#include <cstdint>
#include <vector>

#include "core/compile.h"
#include "api/group_runner.h"

namespace ph {

RegisterResult run_dense(const GroupTask& task, const RunContext& ctx);

// The graphics device's memory test for a dense state in the given precision (false without a device).
GpuFits device_fits(Precision precision);

}  // namespace ph
