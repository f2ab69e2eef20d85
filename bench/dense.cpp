// Gate passes over a 24-qubit state against a plain parallel copy of a buffer of the same size, and the
// blocked engine against the same copy; gate passes over 26- and 28-qubit states against an in-place pass
// over the same state (the memory's limit for a gate). Bytes are those of the state read plus those
// written.
#include <benchmark/benchmark.h>

#include "dense_main.h"

#include <cmath>
#include <cstring>
#include <cstdio>
#include <random>
#include <string>
#include <thread>

#include "core/amps.h"
#include "core/blocked.h"
#include "core/compile.h"
#include "core/isa.h"
#include "core/state.h"
#include "core/workers.h"

namespace {

constexpr int kQubits = 24;

ph::State& shared_state() {
  static ph::State s = [] {
    ph::State st(kQubits);
    st.materialize();
    const double v = 1.0 / std::sqrt(static_cast<double>(st.size()));
    ph::run_threads = all_threads();
    ph::cplx* a = st.amps.data;
    ph::parallel(st.size(), [a, v](unsigned long long b, unsigned long long e) {
      for (unsigned long long i = b; i < e; ++i) a[i] = ph::cplx(v, 0.0);
    });
    return st;
  }();
  return s;
}

ph::Op random_gate(int target, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(0.0, 6.28);
  ph::Gate g;
  g.name = "U";
  g.wires = {target};
  g.params = {u(rng), u(rng), u(rng)};
  return ph::compile(g);
}

double state_bytes() { return static_cast<double>(1ULL << kQubits) * sizeof(ph::cplx); }

// Args: target bit, threads (0 = all).
void BM_GatePass(benchmark::State& st) {
  ph::State& s = shared_state();
  ph::run_threads = st.range(1) == 0 ? all_threads() : static_cast<int>(st.range(1));
  std::mt19937_64 rng(1);
  const ph::Op op = random_gate(static_cast<int>(st.range(0)), rng);
  for (auto _ : st) s.full(op);
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * 2 * state_bytes()));
  st.SetLabel(ph::isa_name(ph::active_isa()));
}

// Arg: threads (0 = all).
void BM_Copy(benchmark::State& st) {
  ph::State& s = shared_state();
  ph::run_threads = st.range(0) == 0 ? all_threads() : static_cast<int>(st.range(0));
  static ph::Amps copy = [] {
    ph::Amps a;
    a.resize(1ULL << kQubits);
    std::memset(static_cast<void*>(a.data), 0, a.count * sizeof(ph::cplx));  // fault the pages in now
    return a;
  }();
  const ph::cplx* from = s.amps.data;
  ph::cplx* to = copy.data;
  for (auto _ : st) {
    ph::parallel(s.size(), [from, to](unsigned long long b, unsigned long long e) {
      std::memcpy(static_cast<void*>(to + b), from + b, (e - b) * sizeof(ph::cplx));
    });
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * 2 * state_bytes()));
}

// 20 one-qubit gates and 20 two-qubit gates (CX and CZ) on the low 13 positions, as one blocked run.
// Arg: threads (0 = all). Reports the time per gate.
void BM_BlockedRun(benchmark::State& st) {
  ph::State& s = shared_state();
  ph::run_threads = st.range(0) == 0 ? all_threads() : static_cast<int>(st.range(0));
  constexpr int kBits = 13;
  std::mt19937_64 rng(7);
  const std::string two[2] = {"CX", "CZ"};
  std::vector<ph::Op> ops;
  for (int k = 0; k < 20; ++k) {
    ops.push_back(random_gate(k % kBits, rng));
    ops.push_back(ph::compile(ph::Gate{two[k % 2], {k % kBits, (k + 5) % kBits}, {}, -1, 0, 0}));
  }
  ph::merge_diagonals(ops, kBits);
  for (auto _ : st) s.blocked(ops, 0, ops.size(), kBits);
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * 2 * state_bytes()));
  st.counters["s_per_gate"] = benchmark::Counter(
      static_cast<double>(ops.size() == 0 ? 0 : 40),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  st.SetLabel(ph::isa_name(ph::active_isa()));
}

// Two layers of a one-qubit gate on each of the low 13 positions and a CZ brickwork between them, as one
// blocked run (the form random circuits take). Arg: threads (0 = all).
void BM_BlockedLayers(benchmark::State& st) {
  ph::State& s = shared_state();
  ph::run_threads = st.range(0) == 0 ? all_threads() : static_cast<int>(st.range(0));
  constexpr int kBits = 13;
  std::mt19937_64 rng(9);
  std::vector<ph::Op> ops;
  for (int layer = 0; layer < 2; ++layer) {
    for (int q = 0; q < kBits; ++q) ops.push_back(random_gate(q, rng));
    for (int q = layer; q + 1 < kBits; q += 2) ops.push_back(ph::compile(ph::Gate{"CZ", {q, q + 1}, {}, -1, 0, 0}));
  }
  const double gates = static_cast<double>(ops.size());
  ph::merge_diagonals(ops, kBits);
  for (auto _ : st) s.blocked(ops, 0, ops.size(), kBits);
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * 2 * state_bytes()));
  st.counters["s_per_gate"] = benchmark::Counter(
      gates, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  st.SetLabel(ph::isa_name(ph::active_isa()));
}

// Four such layers as the dense run hands them to the engine: diagonal stretches shorter than
// table_stretch_min stay as they are, so that the widest instruction set applies the CZs inside its
// sweeps and multiplies pair blocks into 4x4 matrices. Args: merged (1: every CZ layer folded into a
// table as before), threads (0 = all).
void BM_BlockedLayersAsRun(benchmark::State& st) {
  ph::State& s = shared_state();
  ph::run_threads = st.range(1) == 0 ? all_threads() : static_cast<int>(st.range(1));
  constexpr int kBits = 13;
  std::mt19937_64 rng(9);
  std::vector<ph::Op> ops;
  for (int layer = 0; layer < 4; ++layer) {
    for (int q = 0; q < kBits; ++q) ops.push_back(random_gate(q, rng));
    for (int q = layer % 2; q + 1 < kBits; q += 2) ops.push_back(ph::compile(ph::Gate{"CZ", {q, q + 1}, {}, -1, 0, 0}));
  }
  const double gates = static_cast<double>(ops.size());
  ph::merge_diagonals(ops, kBits, st.range(0) ? 2 : ph::table_stretch_min());
  for (auto _ : st) s.blocked(ops, 0, ops.size(), kBits);
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * 2 * state_bytes()));
  st.counters["s_per_gate"] = benchmark::Counter(
      gates, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  st.SetLabel(ph::isa_name(ph::active_isa()));
}

// One permutation that brings the top 11 positions into positions 2..12, as the dense run does before a
// blocked run. Arg: threads (0 = all).
void BM_SwapBits(benchmark::State& st) {
  ph::State& s = shared_state();
  ph::run_threads = st.range(0) == 0 ? all_threads() : static_cast<int>(st.range(0));
  std::vector<std::pair<int, int>> pairs;
  for (int k = 0; k < 11; ++k) pairs.emplace_back(12 - k, 23 - k);
  for (auto _ : st) s.swap_bits(pairs);
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * 2 * state_bytes()));
}

// The same with the lowest positions taking part: positions 0..5 exchanged with 18..23, so that every
// line of the result gathers its amplitudes from several places. Arg: threads (0 = all).
void BM_SwapBitsLow(benchmark::State& st) {
  ph::State& s = shared_state();
  ph::run_threads = st.range(0) == 0 ? all_threads() : static_cast<int>(st.range(0));
  std::vector<std::pair<int, int>> pairs;
  for (int k = 0; k < 6; ++k) pairs.emplace_back(k, 23 - k);
  for (auto _ : st) s.swap_bits(pairs);
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * 2 * state_bytes()));
}

// One state of 26 or 28 qubits at a time (1 or 4 GiB), kept while the benchmarks of its width run.
ph::State& wide_state(int qubits) {
  static ph::State s(0);
  if (s.n != qubits || s.amps.data == nullptr) {
    s = ph::State(qubits);
    s.materialize();
    const double v = 1.0 / std::sqrt(static_cast<double>(s.size()));
    ph::run_threads = all_threads();
    ph::cplx* a = s.amps.data;
    ph::parallel(s.size(), [a, v](unsigned long long b, unsigned long long e) {
      for (unsigned long long i = b; i < e; ++i) a[i] = ph::cplx(v, 0.0);
    });
  }
  return s;
}

// The in-place limit: every double of the state read, scaled and written back, in the pool's parts.
// Arg: qubits. All threads.
void BM_WideInPlace(benchmark::State& st) {
  ph::State& s = wide_state(static_cast<int>(st.range(0)));
  ph::run_threads = all_threads();
  double* d = reinterpret_cast<double*>(s.amps.data);
  for (auto _ : st) {
    ph::parallel(2 * s.size(), [d](unsigned long long b, unsigned long long e) {
      for (unsigned long long i = b; i < e; ++i) d[i] = 0.5 * d[i] + 1e-300;
    });
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * 2 * s.size() * sizeof(ph::cplx)));
}

// A one-qubit gate pass over the wide state. Args: qubits, target. All threads.
void BM_WideGatePass(benchmark::State& st) {
  ph::State& s = wide_state(static_cast<int>(st.range(0)));
  ph::run_threads = all_threads();
  std::mt19937_64 rng(1);
  const ph::Op op = random_gate(static_cast<int>(st.range(1)), rng);
  for (auto _ : st) s.full(op);
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * 2 * s.size() * sizeof(ph::cplx)));
  st.SetLabel(ph::isa_name(ph::active_isa()));
}

}  // namespace

BENCHMARK(BM_SwapBits)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SwapBitsLow)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Copy)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GatePass)
    ->ArgsProduct({{0, 2, 12, 23}, {1, 0}})
    ->ArgNames({"target", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BlockedRun)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlockedLayers)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlockedLayersAsRun)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->ArgNames({"merged", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Interleaved per width: the in-place limit, then passes on a low and a high target.
BENCHMARK(BM_WideInPlace)->Arg(26)->ArgName("qubits")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WideGatePass)->Args({26, 0})->Args({26, 25})->ArgNames({"qubits", "target"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WideInPlace)->Arg(28)->ArgName("qubits")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WideGatePass)->Args({28, 0})->Args({28, 27})->ArgNames({"qubits", "target"})->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) { return dense_bench_main(argc, argv); }
