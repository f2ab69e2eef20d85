// The tile planner of a dense group on the graphics card: chooses tile masks, gathers the operations of each
// tile (diagonal groups may reach outside it), folds diagonal runs into tables and hands each tile to
// GpuState::tiles, with bounded command buffers in flight, progress and cancellation. Runs on the program's
// thread under the API lock.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "core/op.h"
#include "gpu/gpu_state.h"

namespace ph {

// Applies every operation of `ops` (positions of the device state, width w) not marked in `applied` to the
// device state begun by GpuState::begin, marking them. `tiles` counts the tiles run. Errors: "Gate wider
// than the GPU tile", "GPU planner made no progress" (std::invalid_argument), "Cancelled" (std::runtime_error),
// and those of the tile runner and the graphics layer.
void plan_tiles(GpuState& gs, const std::vector<Op>& ops, int w, std::vector<uint8_t>& applied, std::mt19937_64& rng,
                uint64_t& tiles);

}  // namespace ph
