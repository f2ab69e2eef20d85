// Threads that pay for themselves: each iteration runs the same work at one thread and at all threads in
// turn (interleaved, so that a busy machine hits both alike) and reports the medians and "ratio" = all /
// one (below 1: the threads help).
//   grid amplitude: ⟨0…0|C|0…0⟩ of a 5×8 grid circuit of depth 8 and of 9 cycles, one plan for both
//   MPS: a 60-qubit brickwork of depth 10 (bonds up to 32) built, then ⟨Z⟩ of one qubit
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "dense_main.h"
#include "gitter_schaltung.h"
#include "structured/kette.h"
#include "structured/netz_gemm.h"
#include "structured/netz_order.h"

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

template <class Work>
void one_and_all(benchmark::State& state, Work&& work) {
  std::vector<double> one, all;
  for (auto _ : state) {
    for (int threads : {1, all_threads()}) {
      const Clock::time_point t0 = Clock::now();
      work(threads);
      (threads == 1 ? one : all).push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    state.SetIterationTime(all.back());
  }
  state.counters["one_s"] = median(one);
  state.counters["all_s"] = median(all);
  state.counters["ratio"] = median(all) / std::max(1e-12, median(one));
  state.counters["threads"] = all_threads();
  double load[1] = {0};
  if (getloadavg(load, 1) == 1) state.counters["load"] = load[0];
}

void grid_amplitude(benchmark::State& state, int cycles) {
  const auto gates = grid_circuit(5, 8, 0, cycles, 1040);
  netz::Network net = netz::build_network(40, gates, std::vector<int>(40, 0), {});
  netz::simplify(net);
  std::mt19937_64 rng(7);
  const netz::Order order = netz::find_order(net, 24, 48, 3.0, rng);
  state.counters["largest_log2"] = order.largest;
  one_and_all(state, [&](int threads) {
    netz::THREADS = threads;
    benchmark::DoNotOptimize(netz::execute(net, order).data.at(0));
    netz::THREADS = 1;
  });
}

void mps_build_and_z(benchmark::State& state) {
  const auto gates = brickwork(60, 10);
  one_and_all(state, [&](int threads) {
    kette::Options o;
    o.threads = static_cast<unsigned>(threads);
    o.seed = 3;
    o.time_limit = 1e9;
    const kette::Engine e(60, gates, o, Clock::now());
    benchmark::DoNotOptimize(e.state().zexp(uint64_t{1} << 30));
  });
}

}  // namespace

int main(int argc, char** argv) {
  choose_isa(argc, argv);
  ph::install_pool(all_threads());
  for (int cycles : {8, 9})
    benchmark::RegisterBenchmark(("grid_amplitude/40q/" + std::to_string(cycles) + "cycles").c_str(), grid_amplitude, cycles)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(cycles == 8 ? 15 : 3);
  benchmark::RegisterBenchmark("mps_build_and_z/60q", mps_build_and_z)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
