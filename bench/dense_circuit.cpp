// Random circuits through the dense step of the group runner, 20 layers each: (a) a random one-qubit gate
// on every qubit (RX(pi/2), RY(pi/2) or the pi/2 rotation about (X+Y)/sqrt(2)) and a CZ brickwork, the
// kind of circuit other simulators publish figures for; (b) random-angle RX, RY, RZ rotations on every
// qubit and a CX brickwork. Args: qubits, threads (0 = all).
#include <benchmark/benchmark.h>

#include "dense_main.h"

#include <cstdio>
#include <random>
#include <string>
#include <thread>

#include "core/run/dense_run.h"
#include "core/run/group_runner.h"
#include "core/isa.h"
#include "core/workers.h"

namespace {


std::vector<ph::Gate> rotations_cx(int n, int depth, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> angle(0.0, 6.283185307179586);
  const ph::Gate rotation[3] = {{"RX", {}, {}, -1, 0, 0}, {"RY", {}, {}, -1, 0, 0}, {"RZ", {}, {}, -1, 0, 0}};
  const ph::Gate cx{"CX", {}, {}, -1, 0, 0};
  std::vector<ph::Gate> gates;
  for (int layer = 0; layer < depth; ++layer) {
    for (int q = 0; q < n; ++q) {
      ph::Gate g = rotation[rng() % 3];
      g.wires = {q};
      g.params = {angle(rng)};
      gates.push_back(g);
    }
    for (int q = layer % 2; q + 1 < n; q += 2) {
      ph::Gate g = cx;
      g.wires = {q, q + 1};
      gates.push_back(g);
    }
  }
  return gates;
}

std::vector<ph::Gate> random_circuit(int n, int depth, uint64_t seed) {
  std::mt19937_64 rng(seed);
  const double pi = std::acos(-1.0);
  const ph::Gate one_qubit[3] = {{"RX", {}, {pi / 2}, -1, 0, 0},
                                 {"RY", {}, {pi / 2}, -1, 0, 0},
                                 {"U", {}, {pi / 2, -pi / 4, pi / 4}, -1, 0, 0}};
  const ph::Gate cz{"CZ", {}, {}, -1, 0, 0};
  std::vector<ph::Gate> gates;
  int last[64];
  std::fill(last, last + 64, -1);
  for (int layer = 0; layer < depth; ++layer) {
    for (int q = 0; q < n; ++q) {
      int kind;
      do kind = static_cast<int>(rng() % 3);
      while (kind == last[q]);  // never the same gate twice in a row on a qubit
      last[q] = kind;
      ph::Gate g = one_qubit[kind];
      g.wires = {q};
      gates.push_back(g);
    }
    for (int q = layer % 2; q + 1 < n; q += 2) {
      ph::Gate g = cz;
      g.wires = {q, q + 1};
      gates.push_back(g);
    }
  }
  return gates;
}

void run_circuit(benchmark::State& st, const std::vector<ph::Gate>& gates) {
  const int n = static_cast<int>(st.range(0));
  const int threads = st.range(1) == 0 ? all_threads() : static_cast<int>(st.range(1));
  ph::RegisterResult last;
  for (auto _ : st) {
    ph::Rng rng(1);
    last = ph::run_dense({n, gates, 0}, ph::LoneRun(ph::Output::kZ, 1, rng, threads).ctx);
  }
  st.counters["gates"] = static_cast<double>(gates.size());
  st.counters["s_per_gate"] = benchmark::Counter(static_cast<double>(gates.size()),
                                                 benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
  st.counters["runs"] = static_cast<double>(last.blocked_runs);
  st.counters["perms"] = static_cast<double>(last.permutations);
  st.counters["ops"] = static_cast<double>(last.operations);
}

void BM_RandomCircuit(benchmark::State& st) { run_circuit(st, random_circuit(static_cast<int>(st.range(0)), 20, 5)); }

void BM_RotationsCX(benchmark::State& st) { run_circuit(st, rotations_cx(static_cast<int>(st.range(0)), 20, 5)); }

}  // namespace

BENCHMARK(BM_RotationsCX)
    ->ArgsProduct({{20, 24}, {1, 0}})
    ->ArgNames({"qubits", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RandomCircuit)
    ->ArgsProduct({{20, 24}, {1, 0}})
    ->ArgNames({"qubits", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) { return dense_bench_main(argc, argv); }
