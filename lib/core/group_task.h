// The one entry of every simulation method: the program runner hands a method one connected qubit group
// (`GroupTask`) and what it shares with every group of the run (`RunContext`); the method answers the
// group's RegisterResult. A method that may decline answers std::optional (empty: the choice goes on).
#pragma once

#include <cstdint>
#include <vector>

#include "core/program.h"
#include "core/random.h"

namespace ph {

// What the program runner shares with every group of one run.
struct RunContext {
  const ProgramHeader& header;
  bool dynamic = false;
  bool has_m = false;
  Rng& rng;
  int threads = 1;
  bool table_request = false;  // small-group mode wants this group's outcome table instead of shots
  // Groups of this run that the matrix-product-state method has answered so far: the next one draws its
  // shots from thread generators that none of them used (kette::thread_seed).
  mutable uint64_t chain_groups = 0;

  Output output() const { return header.output; }
  int shots() const { return header.shots; }
  Device device() const { return header.device; }
  Precision precision() const { return header.precision; }
};

// One qubit group: its width, its gates with group-local wires and the group-local mask of the Z product
// (output z only).
struct GroupTask {
  int width = 0;
  const std::vector<Gate>& gates;
  uint64_t z_mask = 0;
};

// One group run outside a program (tests and benchmarks): a header of its own with the output and shot
// count, and the context over it (a temporary is enough: `run_x(task, LoneRun(…).ctx)`). Neither copied nor moved.
struct LoneRun {
  ProgramHeader header;
  RunContext ctx;
  LoneRun(Output output, int shots, Rng& rng, int threads = 1)
      : header(make(output, shots)), ctx{header, false, false, rng, threads, false} {}
  LoneRun(const LoneRun&) = delete;
  LoneRun& operator=(const LoneRun&) = delete;

 private:
  static ProgramHeader make(Output output, int shots) {
    ProgramHeader h;
    h.output = output;
    h.shots = shots;
    return h;
  }
};

}  // namespace ph
