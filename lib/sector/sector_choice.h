// Where a series runs: the bonds per pass from PH_SEKTOR_K and the choice between the graphics card and
// the processor with its memory tests. Pure functions of their arguments except bonds_per_pass (reads the
// environment).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "core/program.h"

namespace sektor_cpu {

// PH_SEKTOR_K as a decimal integer, clamped to 1..6 (below 2 gives 1); `fallback` when unset.
int bonds_per_pass(int fallback);

// The most bytes of diagonal tables a plan keeps; counted in both memory tests.
inline constexpr uint64_t kTableBudget = 256ULL << 20;

// Bytes per sector state: pattern plus complex amplitude.
inline double bytes_per_state(int n) { return n <= 32 ? 20.0 : 24.0; }

struct DeviceLimits {
  uint64_t working_set = 0;
  uint64_t max_buffer = 0;
};

enum class Path { processor, device };

// Device setting as the header gives it, `memory` the bytes a run may use. `device` starts the graphics
// device and answers its limits, or nothing when it cannot be used; it is asked only for sectors that the
// device could take (at least 65,536 and fewer than 2^32 states) and device setting other than cpu.
// Throws std::invalid_argument "GPU memory is busy" (device setting gpu, device path not taken) or
// "Sector does not fit into memory" (processor path, dim 0 or too large for the machine).
Path choose_path(int n, uint64_t dim, ph::Device device_setting, uint64_t memory,
                 const std::function<std::optional<DeviceLimits>()>& device);

}  // namespace sektor_cpu
