// The stabilizer method of the group runner: one group of Clifford gates through a Clifford tableau.
// Runs on the caller's thread; draws from the run's generator only for output "samples".
#pragma once

#include "core/group_task.h"
#include "core/register_result.h"

namespace cl {

// The group's gates are Clifford gates; output z or samples. Output samples draws one value per support
// dimension per shot from the run's generator.
ph::RegisterResult run_stabilizer(const ph::GroupTask& task, const ph::RunContext& ctx);

}  // namespace cl
