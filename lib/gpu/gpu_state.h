// The graphics-card state of the process and the device queries of the graphics layer. This build has no
// graphics-card backend: the device never starts, so every dense run stays on the processor.
#pragma once

#include <cstdint>
#include <string>

namespace ph {

class GpuState {
 public:
  // Starts the device on first use; throws std::runtime_error("GPU: ...") when it cannot be used.
  void warm();
  // True when a state of 2^n amplitudes of the given form fits the device.
  bool fits(int n, bool real, bool unitary);
  // The current device state stores single-precision floats.
  bool single() const { return false; }
};

// The one graphics state of the process.
GpuState& gpu_state();

namespace phm {
uint64_t max_buffer();         // largest buffer in bytes; 0 without a device
uint64_t working_set();        // recommended working set in bytes; 0 without a device
std::string device_name();     // empty without a device
}  // namespace phm

}  // namespace ph
