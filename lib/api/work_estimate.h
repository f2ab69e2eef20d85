// The processor's work limit: a dense run's time estimated from its work (trajectories x operations x
// 2^w amplitudes) and the speed the engine measured on this machine, kept for the process. A run whose
// estimate exceeds PH_RECHNEN_LIMIT_S seconds (read at each use; default 600) is refused with "Work budget
// exceeded". Call under the API lock: the first estimate of a process measures the engine.
#pragma once

#include <cstddef>

namespace ph {

// Estimated seconds of a dense run on the processor: w qubits, `operations` compiled operations, one
// trajectory per shot for a dynamic program, `threads` parts from 18 qubits on.
double dense_seconds(int w, size_t operations, bool dynamic, int shots, int threads);

// PH_RECHNEN_LIMIT_S, or 600 when it is absent or not a positive number.
double dense_limit_seconds();

// True when the run's estimate exceeds the limit. Small work (10^8 operations x amplitudes or less) is
// always within it and measures nothing.
bool dense_over_limit(int w, size_t operations, bool dynamic, int shots, int threads);

// The engine's measured speeds in operations x amplitudes per second on one thread: blocked runs of a
// static group, and whole-state passes of a trajectory.
double blocked_rate();
double trajectory_rate();

}  // namespace ph
