// A 60-qubit brickwork of random U and CX of depth 10 (bonds up to 32) as a matrix-product state: build
// time with the shares of factorisations and matrix products, ⟨Z⟩ of one qubit, and 2,048 shots, on one
// thread and on all.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

#include "dense_main.h"
#include "gitter_schaltung.h"
#include "structured/kette.h"

namespace {

using Clock = std::chrono::steady_clock;

kette::Options options(int threads) {
  kette::Options o;
  o.threads = static_cast<unsigned>(threads);
  o.seed = 3;
  o.time_limit = 1e9;
  return o;
}

void build(benchmark::State& state) {
  const auto gates = brickwork(60, 10);
  double qr = 0, gemm = 0, total = 0;
  uint64_t bond = 0;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    const kette::Engine e(60, gates, options(static_cast<int>(state.range(0))), t0);
    total += std::chrono::duration<double>(Clock::now() - t0).count();
    qr += e.state().qr_seconds();
    gemm += e.state().gemm_seconds();
    bond = e.state().max_bond();
    benchmark::DoNotOptimize(e.state().zexp(uint64_t{1} << 30));
  }
  state.counters["bond"] = static_cast<double>(bond);
  state.counters["qr_share"] = qr / total;
  state.counters["gemm_share"] = gemm / total;
}

void sample(benchmark::State& state) {
  const kette::Engine e(60, brickwork(60, 10), options(static_cast<int>(state.range(0))), Clock::now());
  for (auto _ : state) benchmark::DoNotOptimize(e.sample(2048));
  state.counters["shots/s"] = benchmark::Counter(2048, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

int main(int argc, char** argv) {
  choose_isa(argc, argv);
  ph::install_pool(all_threads());
  for (int t : {1, all_threads()}) {
    benchmark::RegisterBenchmark("kette_build_and_z", build)->Arg(t)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("kette_sample_2048", sample)->Arg(t)->Unit(benchmark::kMillisecond)->UseRealTime();
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
