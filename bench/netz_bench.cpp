// The complex product of the network methods at 256² and 1024², on one thread and on all, with numpy's
// matmul measured in the same run for comparison (rates in complex multiply-adds per second), and the
// one-time speed probe. --isa=plain|avx2|avx512 picks a lesser kernel.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "dense_main.h"
#include "structured/netz_gemm.h"

namespace {

void product(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  netz::THREADS = static_cast<int>(state.range(1));
  std::mt19937_64 rng(1);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<netz::cplx> a(n * n), b(n * n), c(n * n);
  for (auto& x : a) x = {u(rng), u(rng)};
  for (auto& x : b) x = {u(rng), u(rng)};
  for (auto _ : state) {
    netz::gemm(a, b, c, n, n, n);
    benchmark::DoNotOptimize(c.data());
  }
  state.counters["cmadd/s"] = benchmark::Counter(static_cast<double>(n * n * n), benchmark::Counter::kIsIterationInvariantRate);
  netz::THREADS = 1;
}

void probe(benchmark::State& state) {
  netz::THREADS = static_cast<int>(state.range(0));
  double rate = 0;
  for (auto _ : state) rate = netz::measure_rate();
  state.counters["probe_cmadd/s"] = rate;
  netz::THREADS = 1;
}

void numpy_beside(int threads) {
  const std::string cmd = "OPENBLAS_NUM_THREADS=" + std::to_string(threads) + " /usr/bin/python3 " + PH_BENCH_DIR +
                          "/netz_matmul.py 256 1024 2>&1";
  std::printf("-- numpy at %d thread(s):\n", threads);
  std::fflush(stdout);
  if (std::system(cmd.c_str()) != 0) std::printf("numpy not available\n");
}

}  // namespace

int main(int argc, char** argv) {
  choose_isa(argc, argv);
  ph::install_pool(all_threads());
  const int all = all_threads();
  for (int n : {256, 1024})
    for (int t : {1, all}) benchmark::RegisterBenchmark("gemm", product)->Args({n, t})->Unit(benchmark::kMillisecond)->UseRealTime();
  for (int t : {1, all}) benchmark::RegisterBenchmark("measure_rate", probe)->Arg(t)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf("kernel: %s\n", ph::isa_name(ph::active_isa()));
  numpy_beside(1);
  numpy_beside(all);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
