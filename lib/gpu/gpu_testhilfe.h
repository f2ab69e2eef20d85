// Helpers of the device tests: the process's device state and compiled gates from a name, wires and
// parameters. Tests only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/compile.h"
#include "core/program.h"
#include "gpu/gpu_state.h"

namespace ph::testing {

inline GpuState& gs() { return gpu_state(); }

// The gate compiled to the operation the engines run.
inline Op gate(const std::string& name, std::vector<int> wires, std::vector<double> params = {}) {
  Gate g;
  g.name = name;
  g.wires = std::move(wires);
  g.params = std::move(params);
  return compile(g);
}

}  // namespace ph::testing
