// Grover searches on the processor through the library's own run_grover, with the worker pool of all
// hardware threads installed once. "amp_rounds" counts amplitude updates per second (2^n per round).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "api/grover.h"
#include "core/isa.h"
#include "core/program.h"
#include "core/workers.h"

namespace {

int all_threads() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

void ensure_pool() {
  if (ph::pool() == nullptr) ph::install_pool(std::min(all_threads(), 20));
}

ph::ProgramHeader header(int n, uint64_t rounds) {
  const std::string line = "PHASENHOF_CORE_V1 " + std::to_string(n) + " 1000 42 grover " +
                           std::to_string((uint64_t{1} << n) / 3) + " " + std::to_string(rounds) + " device=cpu";
  size_t body = 0;
  return ph::read_header(line, &body);
}

uint64_t optimal_rounds(int n) {
  return static_cast<uint64_t>(std::floor(3.14159265358979323846 / 4 * std::sqrt(std::ldexp(1.0, n))));
}

void run(benchmark::State& state, int n, uint64_t rounds, int threads) {
  ensure_pool();
  const ph::ProgramHeader h = header(n, rounds);
  // Up to 25 qubits the state buffer is kept for the next run: measure with it in place, as a repeated run
  // meets it. Wider states are mapped (and first touched) by every run, which the timing then includes.
  if (n <= 25) ph::run_grover(header(n, 1), threads, std::chrono::steady_clock::now());
  for (auto _ : state) benchmark::DoNotOptimize(ph::run_grover(h, threads, std::chrono::steady_clock::now()));
  state.counters["amp_rounds"] = benchmark::Counter(
      std::ldexp(static_cast<double>(rounds), n) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["threads"] = threads;
  state.counters["rounds"] = static_cast<double>(rounds);
}

// Fixed work per width: four passes of 256 rounds.
void BM_GroverPasses(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int threads = state.range(1) == 0 ? all_threads() : static_cast<int>(state.range(1));
  run(state, n, 1024, threads);
}

// The whole search: the optimal number of rounds for the width.
void BM_GroverSearch(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int threads = state.range(1) == 0 ? all_threads() : static_cast<int>(state.range(1));
  run(state, n, optimal_rounds(n), threads);
}

// The sweep kernel on each instruction set this processor has, one thread, 24 qubits.
void BM_GroverIsa(benchmark::State& state) {
  const auto isa = static_cast<ph::Isa>(state.range(0));
  if (!ph::select_isa(isa)) {
    state.SkipWithError("instruction set not available");
    return;
  }
  state.SetLabel(ph::isa_name(isa));
  run(state, 24, 1024, 1);
  ph::select_isa(ph::best_isa());
}

}  // namespace

// Second argument 0 stands for all hardware threads.
BENCHMARK(BM_GroverPasses)->ArgsProduct({{20, 24}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GroverPasses)->Args({28, 1})->Args({28, 0})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GroverSearch)->ArgsProduct({{20, 24}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GroverSearch)->Args({28, 0})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GroverIsa)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
