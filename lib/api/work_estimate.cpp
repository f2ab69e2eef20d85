#include "api/work_estimate.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/blocked.h"
#include "core/compile.h"
#include "core/program.h"
#include "core/random.h"
#include "core/settings.h"
#include "core/state.h"

namespace ph {

namespace {

using Clock = std::chrono::steady_clock;

Op gate_op(const char* name, std::vector<int> wires, std::vector<double> params) {
  Gate g;
  g.name = name;
  g.wires = std::move(wires);
  g.params = std::move(params);
  return compile(g);
}

// Two layers of a general one-qubit gate on every position and a CZ brickwork between them: the form
// random circuits take in a blocked run.
std::vector<Op> sample_layers(int bits) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> u(0.1, 3.0);
  std::vector<Op> ops;
  for (int layer = 0; layer < 2; ++layer) {
    for (int q = 0; q < bits; ++q) ops.push_back(gate_op("U", {q}, {u(rng), u(rng), u(rng)}));
    for (int q = layer; q + 1 < bits; q += 2) ops.push_back(gate_op(q % 4 < 2 ? "CZ" : "CX", {q, q + 1}, {}));
  }
  return ops;
}

// The best of three timings of `body`, in seconds (at least a microsecond).
template <class F>
double best_of_three(F&& body) {
  double best = 1e300;
  for (int k = 0; k < 3; ++k) {
    const Clock::time_point t0 = Clock::now();
    body();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return std::max(best, 1e-6);
}

double measure_blocked() {
  constexpr int kBits = 13, kQubits = 16;
  std::vector<Op> ops = sample_layers(kBits);
  const double count = static_cast<double>(ops.size());
  merge_diagonals(ops, kBits, table_stretch_min());
  std::vector<cplx> amps(size_t{1} << kQubits, cplx(0.00390625, 0.0));
  const double s = best_of_three([&] { blocked_body(amps.data(), kBits, ops, 0, ops.size(), 0, 1ULL << (kQubits - kBits)); });
  return count * std::ldexp(1.0, kQubits) / s;
}

// Trajectories as the dense step runs them: every operation through the state's dynamic path, a bit flip
// among them, and every qubit measured at the end.
double measure_trajectory() {
  constexpr int kQubits = 10;
  std::vector<Op> ops = sample_layers(kQubits);
  ops.push_back(gate_op("BITFLIP", {3}, {0.01}));
  State state(kQubits);
  state.materialize();
  std::vector<int> bits(kQubits, 0);
  Rng rng(5);
  constexpr int kShots = 8;
  const double s = best_of_three([&] {
    for (int shot = 0; shot < kShots; ++shot) {
      zero(state.amps);
      state.amps.data[0] = 1.0;
      for (const Op& op : ops) state.dynamic_op(op, bits, rng);
      for (int q = 0; q < kQubits; ++q) state.measure(q, rng);
    }
  });
  return kShots * static_cast<double>(ops.size() + kQubits) * std::ldexp(1.0, kQubits) / s;
}

}  // namespace

double blocked_rate() {
  static const double rate = measure_blocked();
  return rate;
}

double trajectory_rate() {
  static const double rate = measure_trajectory();
  return rate;
}

double dense_seconds(int w, size_t operations, bool dynamic, int shots, int threads) {
  const double parts = w >= 18 ? std::max(threads, 1) : 1;
  const double n = static_cast<double>(std::max<size_t>(operations, 1));
  if (dynamic) {
    // Every operation of a trajectory is a pass over the whole state, and so is each of the w measurements
    // at its end; a tiny state pays the calls instead.
    const double amplitudes = std::max(std::ldexp(1.0, w), 64.0);
    return std::max(shots, 1) * (n + w) * amplitudes / (trajectory_rate() * parts);
  }
  return n * std::ldexp(1.0, w) / (blocked_rate() * parts);
}

double dense_limit_seconds() {
  const double limit = env_real("PH_RECHNEN_LIMIT_S", 600.0);
  return limit > 0 && std::isfinite(limit) ? limit : 600.0;
}

bool dense_over_limit(int w, size_t operations, bool dynamic, int shots, int threads) {
  const double work = (dynamic ? std::max(shots, 1) : 1) * static_cast<double>(std::max<size_t>(operations, 1)) *
                      std::ldexp(1.0, w);
  if (work <= 1e8) return false;
  return dense_seconds(w, operations, dynamic, shots, threads) > dense_limit_seconds();
}

}  // namespace ph
