// Random circuits through the dense step of the group runner, 20 layers each, of the two families of
// dense_families.h: (a) fixed pi/2 one-qubit gates and a CZ brickwork, the kind of circuit other simulators
// publish figures for; (b) random-angle rotations and a CX brickwork. Args: qubits, threads (0 = all).
#include <benchmark/benchmark.h>

#include "dense_families.h"
#include "dense_main.h"

#include <cstdio>
#include <random>
#include <string>
#include <thread>

#include "api/dense_run.h"
#include "api/group_runner.h"
#include "core/isa.h"
#include "core/workers.h"

namespace {

using bench_families::random_circuit;
using bench_families::rotations_cx;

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
