// The Pauli-sum method of the group runner: one group of Clifford gates and rotations. Runs on the
// caller's thread; draws from the run's generator only for output "samples".
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/program.h"
#include "core/random.h"
#include "core/register_result.h"

namespace ps {

// w: group width; gates: Clifford gates and unconditioned RX/RY/RZ/P/T/TDG (wires local); z_mask:
// group-local mask (output "z"); output "z" or "samples". Output "samples" takes three draws per try of
// the rejection sampler.
ph::RegisterResult run_pauli_sum(int w, const std::vector<ph::Gate>& gates, uint64_t z_mask,
                                 std::string_view output, int shots, ph::Rng& rng);

}  // namespace ps
