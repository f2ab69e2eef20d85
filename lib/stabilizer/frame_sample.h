// Sampling of an unscheduled frame program's final vector: the measured Z_q, pulled back through the
// frame, are reduced to one pivot slot each (the vector is changed in place by the reduction), then
// shots are drawn by bisection over running weights. Runs on the caller's thread.
#pragma once

#include <cstdint>
#include <vector>

#include "core/random.h"
#include "stabilizer/frame_kernels.h"
#include "stabilizer/frame_program.h"

namespace rf {

// `shots` shot words (bit j = qubit j); with `exact` the 2^n probabilities are filled instead and the
// result is empty.
std::vector<uint64_t> sample(const Program& program, Vec vector, int shots, ph::Rng& engine,
                             std::vector<double>* exact);

}  // namespace rf
