/*
 * Applies a group's gates in order to a Clifford tableau, then reads either a Z expectation or
 * shots from it. Building the tableau and reading Z are timed together, sampling separately.
 */
#include "stabilizer/stabilizer_run.h"

#include <chrono>

#include "core/seconds.h"
#include "stabilizer/clifford.h"

namespace cl {

ph::RegisterResult run_stabilizer(const ph::GroupTask& task, const ph::RunContext& ctx) {
  const int w = task.width;
  const std::vector<ph::Gate>& gates = task.gates;
  const uint64_t z_mask = task.z_mask;
  const ph::Output output = ctx.output();
  ph::RegisterResult res;
  res.method = ph::Method::kStabilizer;
  res.operations = gates.size();
  const auto t0 = std::chrono::steady_clock::now();
  Clifford tab(w);
  for (const ph::Gate& g : gates) tab.apply(g);
  if (output == ph::Output::kZ) {
    std::vector<uint64_t> mask(tab.words(), 0);
    // The bound of 64 keeps the shift of `z_mask` valid; qubits beyond it keep a zero bit in the
    // tableau-sized mask.
    for (int i = 0; i < w && i < 64; ++i)
      if ((z_mask >> i) & 1) mask[i / 64] |= uint64_t{1} << (i % 64);
    res.expectation = tab.expect_z(mask);
  }
  res.simulate_seconds = ph::seconds_since(t0);
  if (output == ph::Output::kSamples) {
    const auto t1 = std::chrono::steady_clock::now();
    res.shots = tab.sample(ctx.shots(), ctx.rng);
    res.sample_seconds = ph::seconds_since(t1);
  }
  return res;
}

}  // namespace cl
