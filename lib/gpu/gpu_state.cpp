#include "gpu/gpu_state.h"

#include <stdexcept>

namespace ph {

void GpuState::warm() { throw std::runtime_error("GPU: no graphics device in this build"); }

bool GpuState::fits(int, bool, bool) { return false; }

GpuState& gpu_state() {
  static GpuState state;
  return state;
}

namespace phm {
uint64_t max_buffer() { return 0; }
uint64_t working_set() { return 0; }
std::string device_name() { return std::string(); }
}  // namespace phm

}  // namespace ph
