// Library-wide values that a run shares with the exported functions: the cancel byte and progress
// counters (lock-free, any thread) and the packed-shot collector (only under the API lock, on the thread
// that runs the program).
#pragma once

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "core/program.h"

namespace ph {

extern std::atomic<uint8_t> cancel_flag;
extern std::atomic<uint64_t> progress_total;
extern std::atomic<uint64_t> progress_done;

// Where the runner puts the shots of a "samples packed" run; null outside ph_rechnen.
extern std::vector<uint64_t>* shot_collector;

// The start thread count of the library (0 before a successful ph_start).
extern int start_threads;

inline constexpr double kPi = 3.14159265358979323846;

// Throws the runtime error "Cancelled" when ph_abbrechen was called during this run.
inline void poll_cancel() {
  if (cancel_flag.load(std::memory_order_relaxed) != 0) throw std::runtime_error("Cancelled");
}

// Marks the start of a run: clears the cancel byte and the progress counters.
void begin_run();

}  // namespace ph
