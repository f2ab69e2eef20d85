// The frame step of the method choice: for a group of Clifford gates and rotations, builds the frame
// method's unscheduled program, compiles its schedule when that may pay, prices both and keeps what the
// frame run needs. Runs on the group runner's thread; draws nothing from the run's generator.
#pragma once

#include <cstdint>
#include <vector>

#include "core/compile.h"
#include "core/group_task.h"
#include "core/register_result.h"
#include "stabilizer/frame_program.h"
#include "stabilizer/frame_sched.h"

namespace ph {

struct FrameEstimate {
  double estimate = 0.0;  // E in seconds (1e300 when neither variant can run)
  bool usable = false;    // the frame may be run
  bool scheduled = false; // the scheduled variant is chosen
  rf::Program program;
  rf::Sched schedule{1};  // an empty schedule of 1 qubit when none was compiled
  uint64_t dropped = 0;
  double preparation_seconds = 0.0;
};

// Fills the frame method's base for a group of w qubits: frame of the whole Clifford part, every
// rotation axis carried to the end, trailing diagonal rotations dropped. "Frame: not a Clifford gate"
// for a non-rotation outside the Clifford table.
rf::Base frame_base(int w, const std::vector<Gate>& gates);

// The dense estimate the frame competes with (1e300 when the dense step cannot take the group).
double frame_dense_estimate(int w, const std::vector<Gate>& gates, const GpuFits& fits);

// The frame estimate of one group (output "z" or "samples"), with the settings of ph_start.
FrameEstimate frame_estimate(int w, const std::vector<Gate>& gates, Output output, int shots, const GpuFits& fits);

// Runs the variant the estimate of this group chose on the run's threads and returns the group's result;
// draws from the run's generator as rf::run states.
RegisterResult run_frame(const GroupTask& task, const RunContext& ctx, const FrameEstimate& est);

}  // namespace ph
