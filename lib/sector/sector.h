// The particle-sector series method, the program runner's answer to output reihe: k particles on n sites
// evolve under XXZ bonds and phase gates, stored only in the C(n, k) sector, with the mean occupation of
// every site after the start and after each segment. Runs on the caller's thread under the API lock.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "core/program.h"

namespace sektor_cpu {

// Returns the result JSON line (ended by a line feed). Errors: std::invalid_argument "GPU memory is busy",
// "Sector does not fit into memory", "Sector table mismatch", "Sector start state mismatch", "State norm
// drift"; std::runtime_error "Cancelled".
// `device` is the header's device choice.
std::string run(int qubits, const std::vector<ph::Gate>& gates, unsigned long series_prep,
                unsigned long series_per_block, unsigned long series_blocks,
                std::chrono::steady_clock::time_point start, unsigned long instructions, ph::Device device);

}  // namespace sektor_cpu
