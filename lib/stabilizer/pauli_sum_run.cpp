/*
 * Splits a group's gates into a Clifford tableau and a list of Pauli rotations, then evaluates
 * both as one `PauliSum`. Each Clifford gate updates the tableau and also conjugates the axes
 * gathered before it, so every rotation ends up acting after the whole Clifford part. The finished
 * sum gives the Z value or the shots.
 */
#include "stabilizer/pauli_sum_run.h"

#include <chrono>

#include "core/compile.h"
#include "core/run_state.h"
#include "core/seconds.h"
#include "stabilizer/clifford.h"
#include "stabilizer/pauli_sum.h"

namespace ps {

namespace {

Pauli rotation_axis(const ph::Gate& g) {
  const uint64_t m = uint64_t{1} << g.wires.at(0);
  if (g.code() == ph::GateCode::kRx) return {m, 0, 0};
  // Phase 1 stands for a factor i: i·X·Z = Y.
  if (g.code() == ph::GateCode::kRy) return {m, m, 1};
  return {0, m, 0};
}

// T, TDG and P differ from RZ only by a global phase, so Z values and samples are unaffected.
double rotation_angle(const ph::Gate& g) {
  if (g.code() == ph::GateCode::kT) return ph::kPi / 4;
  if (g.code() == ph::GateCode::kTdg) return -ph::kPi / 4;
  return g.params.at(0);
}

}  // namespace

ph::RegisterResult run_pauli_sum(const ph::GroupTask& task, const ph::RunContext& ctx) {
  const int w = task.width;
  const std::vector<ph::Gate>& gates = task.gates;
  const ph::Output output = ctx.output();
  ph::RegisterResult res;
  res.method = ph::Method::kPauliSum;
  res.operations = gates.size();
  const auto t0 = std::chrono::steady_clock::now();
  cl::Clifford tab(w);
  std::vector<std::pair<Pauli, double>> pairs;
  for (const ph::Gate& g : gates) {
    if (ph::is_rotation(g)) {
      pairs.emplace_back(rotation_axis(g), rotation_angle(g));
      continue;
    }
    tab.apply(g);
    for (auto& [p, angle] : pairs) p = conj_through(p, g);
  }
  res.rotations = static_cast<int>(pairs.size());
  PauliSum sum(w, gates, tab, pairs);
  if (output == ph::Output::kZ) res.expectation = sum.z(task.z_mask);
  res.simulate_seconds = ph::seconds_since(t0);
  if (output == ph::Output::kSamples) {
    const auto t1 = std::chrono::steady_clock::now();
    res.shots = sum.sample(ctx.shots(), ctx.rng);
    res.sample_seconds = ph::seconds_since(t1);
  }
  return res;
}

}  // namespace ps
