// The Pauli-sum method of the group runner: one group of Clifford gates and rotations. Runs on the
// caller's thread; draws from the run's generator only for output "samples".
#pragma once

#include "core/group_task.h"
#include "core/register_result.h"

namespace ps {

// The group's gates are Clifford gates and unconditioned RX/RY/RZ/P/T/TDG; output z or samples. Output
// samples takes three draws from the run's generator per try of the rejection sampler.
ph::RegisterResult run_pauli_sum(const ph::GroupTask& task, const ph::RunContext& ctx);

}  // namespace ps
