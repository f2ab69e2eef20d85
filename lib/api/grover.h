// Grover search fast path: the textbook search on n qubits simulated directly on a real state of one double
// per amplitude, up to 256 rounds per sweep. Runs on the calling thread under the API lock, sweeps through the
// worker pool, polls the cancel byte between sweeps; failures are std::invalid_argument / std::runtime_error.
#pragma once

#include <chrono>
#include <string>

#include "core/program.h"

namespace ph {

// Runs the search of a header with output grover (target and rounds from the header) and returns its
// complete result JSON, newline included. `threads` is the library's start thread count, `start` the moment
// the program runner began.
std::string run_grover(const ProgramHeader& header, int threads, std::chrono::steady_clock::time_point start);

}  // namespace ph
