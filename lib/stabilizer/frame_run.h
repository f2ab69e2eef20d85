// The frame method's run step: runs the unscheduled program (Z expectation or samples) or the compiled
// schedule (samples, batched or depth-first) of one qubit group and returns its RegisterResult. Runs on
// the group runner's thread; threads of its own are joined before it returns; polls no cancel flag.
#pragma once

#include <cstdint>
#include "core/program.h"
#include "core/random.h"
#include "core/register_result.h"
#include "stabilizer/frame_kernels.h"
#include "stabilizer/frame_program.h"
#include "stabilizer/frame_sched.h"

namespace rf {

// What the group runner hands over; the referenced objects must outlive the call.
struct RunInput {
  int threads = 1;           // the start thread count (1..20); becomes run_threads
  bool scheduled = false;    // run the schedule (output samples only) instead of the program
  const Program* program = nullptr;
  const Sched* schedule = nullptr;  // read only when scheduled
  uint64_t gate_count = 0;
  uint64_t dropped = 0;
  double preparation_seconds = 0.0;
  int shots = 1;
  ph::Rng* engine = nullptr;
  ph::Output output = ph::Output::kSamples;  // samples or z
  uint64_t z_mask = 0;       // group-local mask of the Z product (output z)
};

// Draws from the engine: scheduled batch on one thread: 4; on t threads: t; depth-first: one binomial
// per split, one 64-bit draw per shot (two from 64 open bits on), then the shuffle; program samples: one
// draw per shot when the vector has two or more amplitudes, plus one when random generators exist;
// output z: none.
ph::RegisterResult run(const RunInput& in);

// ⟨Z^mask⟩ of the program's state with final vector `vec`.
double z(const Program& program, const Vec& vec, uint64_t mask);

}  // namespace rf
