#include "stabilizer/pauli_sum_run.h"

#include <chrono>

#include "core/compile.h"
#include "core/run_state.h"
#include "stabilizer/clifford.h"
#include "stabilizer/pauli_sum.h"

namespace ps {

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return static_cast<double>(
             std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count()) /
         1e9;
}

Pauli rotation_axis(const ph::Gate& g) {
  const uint64_t m = uint64_t{1} << g.wires.at(0);
  if (g.name == "RX") return {m, 0, 0};
  if (g.name == "RY") return {m, m, 1};
  return {0, m, 0};
}

double rotation_angle(const ph::Gate& g) {
  if (g.name == "T") return ph::kPi / 4;
  if (g.name == "TDG") return -ph::kPi / 4;
  return g.params.at(0);
}

}  // namespace

ph::RegisterResult run_pauli_sum(int w, const std::vector<ph::Gate>& gates, uint64_t z_mask,
                                 std::string_view output, int shots, ph::Rng& rng) {
  ph::RegisterResult res;
  res.pauli_sum = true;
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
  if (output == "z") res.expectation = sum.z(z_mask);
  res.simulate_seconds = seconds_since(t0);
  if (output == "samples") {
    const auto t1 = std::chrono::steady_clock::now();
    res.shots = sum.sample(shots, rng);
    res.sample_seconds = seconds_since(t1);
  }
  return res;
}

}  // namespace ps
