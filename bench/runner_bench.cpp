// End-to-end runs through ph_rechnen. Random circuits (random rotations on every qubit and a CX
// brickwork, depth 20) report time per gate and the share of time outside the simulation (reading,
// compiling, sampling, writing); the many-shot case reports sampling time and peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include <cstring>

#include "api/phasenhof.h"
#include "core/workers.h"

namespace {

std::string random_circuit(int n, int depth, const char* output) {
  std::mt19937_64 rng(static_cast<uint64_t>(n) * 7919 + static_cast<uint64_t>(depth));
  std::uniform_real_distribution<double> angle(0, 6.283185307179586);
  static const char* rot[] = {"RX", "RY", "RZ"};
  std::string t = "PHASENHOF_CORE_V1 " + std::to_string(n) + " 2048 1 " + output + "\n";
  char line[96];
  for (int layer = 0; layer < depth; ++layer) {
    for (int q = 0; q < n; ++q) {
      std::snprintf(line, sizeof line, "%s %d %.17g\n", rot[rng() % 3], q, angle(rng));
      t += line;
    }
    for (int q = layer % 2; q + 1 < n; q += 2) t += "CX " + std::to_string(q) + " " + std::to_string(q + 1) + "\n";
  }
  return t;
}

int gate_count(const std::string& t) {
  int lines = 0;
  for (char c : t) lines += c == '\n';
  return lines - 1;
}

// The library's thread count is fixed by its first start: BENCH_THREADS chooses it (default: all cores).
int bench_threads() {
  const char* v = std::getenv("BENCH_THREADS");
  const int n = v ? std::atoi(v) : static_cast<int>(std::thread::hardware_concurrency());
  return std::min(20, std::max(1, n));
}

// A number field of the answer, read without parsing the whole (possibly large) text.
double field(const std::string& answer, const char* key) {
  const size_t at = answer.find(std::string("\"") + key + "\":");
  return at == std::string::npos ? 0.0 : std::strtod(answer.c_str() + at + std::strlen(key) + 3, nullptr);
}

// Runs a program and reports time per gate and the share of time outside the simulation.
void run_program(benchmark::State& state, const std::string& program) {
  static const int started = ph_start(bench_threads());
  if (started != 0) {
    state.SkipWithError("ph_start failed");
    return;
  }
  double simulate = 0, total = 0;
  for (auto _ : state) {
    const std::string answer = ph_rechnen(program.data(), program.size());
    if (answer.rfind("{\"error\"", 0) == 0) {
      state.SkipWithError(answer.c_str());
      return;
    }
    simulate += field(answer, "simulate_seconds");
    total += field(answer, "total_seconds");
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["ms_per_gate"] = 1e3 * total / runs / gate_count(program);
  state.counters["outside_share"] = total > 0 ? (total - simulate) / total : 0;
}

// A run's threads follow the dense step's rule (1 below 18 qubits, the start count from 18 on); run once
// with BENCH_THREADS=1 and once without for both figures.
void BM_RandomCircuit(benchmark::State& state) {
  const std::string program = random_circuit(static_cast<int>(state.range(0)), 20, "samples");
  run_program(state, program);
}
BENCHMARK(BM_RandomCircuit)->Arg(16)->Arg(20)->Arg(22)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MillionShots20Qubits(benchmark::State& state) {
  std::string program = random_circuit(20, 4, "samples");
  program.replace(program.find(" 2048 "), 6, " 1048576 ");
  run_program(state, program);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_MillionShots20Qubits)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
