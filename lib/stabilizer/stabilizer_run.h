// The stabilizer method of the group runner: one group of Clifford gates through a Clifford tableau.
// Runs on the caller's thread; draws from the run's generator only for output "samples".
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/program.h"
#include "core/random.h"
#include "core/register_result.h"

namespace cl {

// w: group width; gates: the group's Clifford gates (wires local); z_mask: group-local mask (output "z");
// output: "z" or "samples". Output "samples" draws one value per support dimension per shot.
ph::RegisterResult run_stabilizer(int w, const std::vector<ph::Gate>& gates, uint64_t z_mask,
                                  std::string_view output, int shots, ph::Rng& rng);

}  // namespace cl
