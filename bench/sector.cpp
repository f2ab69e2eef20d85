// Series programs: segments of a brickwork XXZ layer (even bonds, then odd bonds) and RZ on every site,
// half the sites filled. Sector: the series through the runner (output reihe). Dense: the same gates as
// an ordinary program with output z (the reader expands each XXZ), the dense processor path.
// The graphics-card runs use PoCL's processor device where no graphics card is present (PH_OPENCL_CPU is
// set to 1 unless the environment gives it). Args: sites, particles, segments, threads (0 = all).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "numtext/numtext.h"
#include "api/runner.h"
#include "core/workers.h"

namespace {

int threads_of(int64_t arg) {
  return arg > 0 ? static_cast<int>(arg) : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

std::string segment(int n) {
  std::string s;
  for (int start : {0, 1})
    for (int a = start; a + 1 < n; a += 2) s += "XXZ " + std::to_string(a) + " " + std::to_string(a + 1) + " 0.05 0.8\n";
  for (int a = 0; a < n; ++a) s += "RZ " + std::to_string(a) + " " + ph::g17(0.01 * (a + 1)) + "\n";
  return s;
}

int lines(const std::string& s) {
  int count = 0;
  for (char c : s) count += c == '\n';
  return count;
}

// as_series: output reihe on `device` (cpu or gpu), else output z on the dense processor path.
std::string series(int n, int k, int segments, bool as_series, const char* device = "cpu") {
  const std::string seg = segment(n);
  std::string prep;
  // Particles spread over the chain: every (n / k)-th site.
  for (int i = 0; i < k; ++i) prep += "X " + std::to_string(i * n / k) + "\n";
  std::string t = "PHASENHOF_CORE_V1 " + std::to_string(n) + " 1 1 ";
  t += as_series ? "reihe " + std::to_string(k) + " " + std::to_string(lines(seg)) + " " +
                       std::to_string(segments) + " device=" + device
                 : std::string("z 1 device=cpu");
  t += "\n" + prep;
  for (int i = 0; i < segments; ++i) t += seg;
  return t;
}

void run(benchmark::State& state, bool as_series, const char* device = "cpu") {
  const int n = static_cast<int>(state.range(0)), k = static_cast<int>(state.range(1));
  const int segments = static_cast<int>(state.range(2)), threads = threads_of(state.range(3));
  const std::string text = series(n, k, segments, as_series, device);
  ph::install_pool(threads);
  for (auto _ : state) {
    const std::string answer = ph::run_one(text, threads);
    if (answer.find("\"error\"") != std::string::npos) throw std::runtime_error(answer);
    benchmark::DoNotOptimize(answer.data());
  }
  state.counters["threads"] = threads;
}

void BM_sector(benchmark::State& state) { run(state, true); }
void BM_dense(benchmark::State& state) { run(state, false); }
void BM_sector_device(benchmark::State& state) { run(state, true, "gpu"); }

// The sector beside the dense path on the same program, all threads.
BENCHMARK(BM_sector)->Args({20, 10, 20, 0})->Args({22, 11, 20, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_dense)->Args({20, 10, 20, 0})->Args({22, 11, 20, 0})->Unit(benchmark::kMillisecond);
// Long series: one and all threads.
BENCHMARK(BM_sector)
    ->Args({24, 12, 240, 1})->Args({24, 12, 240, 0})->Args({40, 4, 240, 1})->Args({40, 4, 240, 0})
    ->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_sector_device)
    ->Args({20, 10, 20, 0})->Args({24, 12, 240, 0})->Args({40, 4, 240, 0})
    ->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("PH_OPENCL_CPU", "1", 0);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
