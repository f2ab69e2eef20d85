// The particle-sector series method used by the program runner for output reihe. This build has no
// series method: every series that passes the runner's checks is refused with an error.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "core/program.h"

namespace sektor_cpu {

std::string run(int qubits, const std::vector<ph::Gate>& gates, unsigned long series_prep,
                unsigned long series_per_block, unsigned long series_blocks,
                std::chrono::steady_clock::time_point start, unsigned long instructions);

}  // namespace sektor_cpu
