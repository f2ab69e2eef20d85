// Frame method on Clifford+T circuits (100,000 shots) and on Clifford+RZ circuits sampled depth-first
// (20,000 shots): wall time of estimate plus run, each in a fresh child process, the frame estimate beside
// it (counter "estimate_s", with "ratio" = measured / estimate), the estimate's own time ("prep_s"), the
// sampling time ("sample_s", all of the run for the scheduled variant), the active peak and the growth of
// the resident set during the run over its size before ("rss_growth_mb", sampled).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "stabilizer/frame_inputs.h"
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

// n qubits in superposition, then `count` random gates: RZ at `rotations` random places with random angles,
// elsewhere H, S, CX or CZ on random qubits.
std::vector<ph::Gate> clifford_rz(int n, int rotations, int count, uint64_t seed) {
  std::mt19937_64 rng(seed);
  auto q = [&] { return static_cast<int>(rng() % n); };
  std::vector<ph::Gate> gates;
  for (int k = 0; k < n; ++k) gates.push_back(make("H", {k}));
  std::vector<int> places(count - n);
  for (int k = 0; k < count - n; ++k) places[k] = k;
  std::shuffle(places.begin(), places.end(), rng);
  std::vector<char> is_rotation(count - n, 0);
  for (int k = 0; k < rotations && k < count - n; ++k) is_rotation[places[k]] = 1;
  for (int k = 0; k < count - n; ++k) {
    if (is_rotation[k]) {
      ph::Gate g = make("RZ", {q()});
      g.params = {0.1 + 2.9 * static_cast<double>(rng() % 10000) / 10000.0};
      gates.push_back(std::move(g));
      continue;
    }
    static const char* names[] = {"H", "S", "CX", "CZ"};
    const char* name = names[rng() % 4];
    if (name[0] == 'C') {
      const int a = q();
      int b = q();
      while (b == a) b = q();
      gates.push_back(make(name, {a, b}));
    } else {
      gates.push_back(make(name, {q()}));
    }
  }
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

// What one run in a child process measured.
struct Figures {
  double estimate = 0, seconds = 0, rss = 0, prep = 0, sample = 0;
  int peak = 0;
  bool scheduled = false;
  bool ok = false;
};

// Estimate and run in a child process forked for the purpose, so every case starts with the allocator of
// a fresh process (an earlier run in the same process leaves it warm and hides what a first run costs).
Figures run_fresh(int n, const std::vector<ph::Gate>& gates, int shots, int threads) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t child = fork();
  if (child < 0) return {};
  if (child == 0) {
    close(fds[0]);
    Figures f;
    const ph::GpuFits no_gpu = [](int, bool, bool) { return false; };
    const double base = rss_mb();
    RssWatch watch;
    const auto t0 = std::chrono::steady_clock::now();
    const ph::FrameEstimate est = ph::frame_estimate(n, gates, ph::Output::kSamples, shots, no_gpu);
    ph::Rng rng(7);
    const ph::LoneRun lone(ph::Output::kSamples, shots, rng, threads);
    const ph::RegisterResult r = ph::run_frame({n, gates, 0}, lone.ctx, est);
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(r.shots.data());
    f.estimate = est.estimate;
    f.prep = est.preparation_seconds;
    f.sample = r.sample_seconds;
    f.peak = r.active;
    f.scheduled = est.scheduled;
    f.rss = watch.stop() - base;
    f.ok = true;
    const ssize_t written = write(fds[1], &f, sizeof f);
    _exit(written == sizeof f ? 0 : 1);
  }
  close(fds[1]);
  Figures f;
  if (read(fds[0], &f, sizeof f) != sizeof f) f = Figures{};
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return f;
}

void run_case(benchmark::State& state, int sched, std::vector<ph::Gate> gates, int n, int shots, int threads) {
  ph::settings().rahmen_first = true;  // price and run the frame whatever its estimate
  ph::settings().rahmen_sched = sched;
  Figures f;
  for (auto _ : state) {
    f = run_fresh(n, gates, shots, threads);
    if (!f.ok) {
      state.SkipWithError("the run's child process failed");
      return;
    }
    state.SetIterationTime(f.seconds);
  }
  state.counters["threads"] = threads;
  state.counters["estimate_s"] = f.estimate;
  state.counters["ratio"] = f.estimate > 0 ? f.seconds / f.estimate : 0;
  state.counters["active"] = f.peak;
  state.counters["prep_s"] = f.prep;
  state.counters["sample_s"] = f.sample;
  state.counters["scheduled"] = f.scheduled;
  state.counters["rss_growth_mb"] = f.rss;
}

int thread_arg(int64_t given) {
  return given == 0 ? std::min(20, static_cast<int>(std::thread::hardware_concurrency())) : static_cast<int>(given);
}

void run_clifford_t(benchmark::State& state, int sched) {
  const int n = static_cast<int>(state.range(0));
  const int t = static_cast<int>(state.range(1));
  run_case(state, sched, clifford_t(n, t, 1000 + 10 * n + t), n, 100000, thread_arg(state.range(2)));
}

// The variant the estimate chooses (settings as at start).
void BM_Frame(benchmark::State& state) { run_clifford_t(state, 1); }
// The scheduled variant whenever it can run: batched (peak up to 10) or depth-first sampling.
void BM_FrameScheduled(benchmark::State& state) { run_clifford_t(state, 2); }

// Depth-first sampling of the scheduled variant: 30 qubits, 34 RZ among 1,000 gates, 20,000 shots on two
// threads, three seeds.
void BM_FrameDepthFirst(benchmark::State& state) {
  run_case(state, 1, clifford_rz(30, 34, 1000, static_cast<uint64_t>(state.range(0))), 30, 20000, 2);
}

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

BENCHMARK(BM_FrameDepthFirst)
    ->DenseRange(1, 3)
    ->ArgNames({"seed"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
