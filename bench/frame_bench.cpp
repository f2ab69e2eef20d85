// Frame method on Clifford+T circuits: wall time of estimate plus run for 100,000 shots, the frame
// estimate beside it (counter "estimate_s", with "ratio" = measured / estimate), the estimate's own time
// ("prep_s"), the sampling time ("sample_s", all of the run for the scheduled variant), the active peak and
// the growth of the resident set during the run over its size before ("rss_growth_mb", sampled).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "api/frame_inputs.h"
#include "core/settings.h"

namespace {

ph::Gate make(const char* name, std::vector<int> wires) {
  ph::Gate g;
  g.name = name;
  g.wires = std::move(wires);
  return g;
}

// n qubits in superposition; before each T gate a layer of random H/S on every fourth qubit and CX/CZ
// between n/4 random pairs, so each T acts about a Pauli spread over many qubits; n/2 random H at the end.
std::vector<ph::Gate> clifford_t(int n, int t, uint64_t seed) {
  std::mt19937_64 rng(seed);
  auto q = [&] { return static_cast<int>(rng() % n); };
  std::vector<ph::Gate> gates;
  for (int k = 0; k < n; ++k) gates.push_back(make("H", {k}));
  for (int k = 0; k < t; ++k) {
    for (int j = 0; j < n / 4; ++j) {
      gates.push_back(make(rng() % 2 ? "H" : "S", {q()}));
      const int a = q();
      int b = q();
      while (b == a) b = q();
      gates.push_back(make(rng() % 2 ? "CX" : "CZ", {a, b}));
    }
    gates.push_back(make(rng() % 2 ? "T" : "TDG", {q()}));
  }
  for (int k = 0; k < n / 2; ++k) gates.push_back(make("H", {q()}));
  return gates;
}

double rss_mb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Samples the resident set every half millisecond while alive; peak() is the largest value seen.
class RssWatch {
 public:
  RssWatch() : peak_(rss_mb()), thread_([this] {
    while (!stop_.load()) {
      const double now = rss_mb();
      double seen = peak_.load();
      while (now > seen && !peak_.compare_exchange_weak(seen, now)) {}
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }) {}
  ~RssWatch() { stop(); }
  double stop() {
    if (thread_.joinable()) {
      stop_ = true;
      thread_.join();
    }
    return peak_.load();
  }

 private:
  std::atomic<double> peak_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void run_case(benchmark::State& state, int sched) {
  const int n = static_cast<int>(state.range(0));
  const int t = static_cast<int>(state.range(1));
  const int threads = state.range(2) == 0 ? std::min(20, static_cast<int>(std::thread::hardware_concurrency()))
                                          : static_cast<int>(state.range(2));
  const int shots = 100000;
  const auto gates = clifford_t(n, t, 1000 + 10 * n + t);
  const ph::GpuFits no_gpu = [](int, bool, bool) { return false; };
  ph::settings().rahmen_first = true;  // price and run the frame whatever its estimate
  ph::settings().rahmen_sched = sched;
  double estimate = 0, seconds = 0, rss = 0, prep = 0, sample = 0;
  int peak = 0;
  bool scheduled = false;
  {  // one untimed run, so that the timed one finds the allocator and the page tables warm
    const ph::FrameEstimate est = ph::frame_estimate(n, gates, ph::Output::kSamples, shots, no_gpu);
    ph::Rng rng(7);
    const ph::LoneRun lone(ph::Output::kSamples, shots, rng, threads);
    benchmark::DoNotOptimize(ph::run_frame({n, gates, 0}, lone.ctx, est).shots.data());
  }
  for (auto _ : state) {
    const double base = rss_mb();
    RssWatch watch;
    const auto t0 = std::chrono::steady_clock::now();
    const ph::FrameEstimate est = ph::frame_estimate(n, gates, ph::Output::kSamples, shots, no_gpu);
    ph::Rng rng(7);
    const ph::LoneRun lone(ph::Output::kSamples, shots, rng, threads);
    const ph::RegisterResult r = ph::run_frame({n, gates, 0}, lone.ctx, est);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(r.shots.data());
    estimate = est.estimate;
    prep = est.preparation_seconds;
    sample = r.sample_seconds;
    peak = r.active;
    scheduled = est.scheduled;
    rss = watch.stop() - base;
    state.SetIterationTime(seconds);
  }
  state.counters["threads"] = threads;
  state.counters["estimate_s"] = estimate;
  state.counters["ratio"] = estimate > 0 ? seconds / estimate : 0;
  state.counters["active"] = peak;
  state.counters["prep_s"] = prep;
  state.counters["sample_s"] = sample;
  state.counters["scheduled"] = scheduled;
  state.counters["rss_growth_mb"] = rss;
}

// The variant the estimate chooses (settings as at start).
void BM_Frame(benchmark::State& state) { run_case(state, 1); }
// The scheduled variant whenever it can run: batched (peak up to 10) or depth-first sampling.
void BM_FrameScheduled(benchmark::State& state) { run_case(state, 2); }

BENCHMARK(BM_Frame)
    ->ArgsProduct({{40, 60}, {10, 20, 30}, {1, 0}})
    ->ArgNames({"qubits", "T", "threads"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameScheduled)
    ->ArgsProduct({{40, 60}, {10, 20, 30}, {1, 0}})
    ->ArgNames({"qubits", "T", "threads"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
