// The split method on 40 qubits in halves of 20 with 5,000 operations: search, flush and answer times at
// one and all threads, against the dense processor path applying the same per-half operation lists to
// as many 20-qubit states as the split holds; and the cut search alone on 40- and 60-qubit groups.
#include <benchmark/benchmark.h>

#include "dense_main.h"

#include <chrono>
#include <random>

#include "core/processor_run.h"
#include "core/state.h"
#include "core/ops_testhilfe.h"
#include "structured/split.h"
#include "structured/split_sim.h"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

ph::Op cx(int c, int t) {
  ph::Op op;
  op.kind = ph::kMultiX;
  op.mask = ph::bit(c);
  op.target = t;
  return op;
}

// n qubits in two halves (qubits below n / 2 and the rest) with `count` operations inside the halves
// (U, CX, CZ) and `bridges` CX across at even spacing; with `cut` false every qubit is also tied to its
// neighbour across the middle, so that no cut exists.
std::vector<ph::Op> workload(int n, int count, int bridges, bool cut) {
  std::mt19937_64 rng(static_cast<uint64_t>(n * 1000 + bridges));
  const int h = n / 2;
  std::vector<ph::Op> ops;
  for (int i = 0; i < count; ++i) {
    const int base = i % 2 ? h : 0, size = i % 2 ? n - h : h;
    const int a = base + static_cast<int>(rng() % static_cast<uint64_t>(size));
    int b = base + static_cast<int>(rng() % static_cast<uint64_t>(size));
    while (b == a) b = base + static_cast<int>(rng() % static_cast<uint64_t>(size));
    const int form = static_cast<int>(rng() % 10);
    ph::Op op;
    if (form < 5) {
      op.target = a;
      op.matrix = ph::testing::random_unitary(rng);
    } else if (form < 8) {
      op = cx(a, b);
    } else {
      op.kind = ph::kPhase;
      op.mask = ph::bit(a) | ph::bit(b);
      op.phase = -1.0;
    }
    ops.push_back(op);
  }
  for (int k = 0; k < bridges; ++k) {
    const int a = static_cast<int>(rng() % static_cast<uint64_t>(h)), b = h + static_cast<int>(rng() % static_cast<uint64_t>(n - h));
    const size_t at = static_cast<size_t>((k + 1) * count / (bridges + 1) + k);
    ops.insert(ops.begin() + static_cast<std::ptrdiff_t>(at), k % 2 ? cx(b, a) : cx(a, b));
  }
  if (!cut)
    for (int q = 0; q < h; ++q) {
      ph::Op s;
      s.kind = ph::kSwap;
      s.target = q;
      s.second = n - 1 - q;
      ops.push_back(s);
    }
  return ops;
}

// Args: qubits, cut (1) or none (0).
void BM_SplitSearch(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  const std::vector<ph::Op> ops = workload(n, 5000, 4, st.range(1) != 0);
  bool found = false;
  for (auto _ : st) {
    sp::Plan plan;
    found = sp::find(n, ops, n / 2 + (n > 40 ? 10 : 0), 4, plan);
    benchmark::DoNotOptimize(plan);
  }
  st.SetLabel(found ? "cut" : "no cut");
}

// Args: bridges, threads (0 = all), output (0 samples of 100,000 shots, 1 z).
void BM_SplitRun(benchmark::State& st) {
  const int bridges = static_cast<int>(st.range(0));
  ph::run_threads = st.range(1) == 0 ? all_threads() : static_cast<int>(st.range(1));
  const bool z = st.range(2) != 0;
  const std::vector<ph::Op> ops = workload(40, 5000, bridges, true);
  double search = 0, flush = 0, answer = 0;
  for (auto _ : st) {
    Clock::time_point t0 = Clock::now();
    sp::Plan plan;
    if (!sp::find(40, ops, 20, bridges, plan)) st.SkipWithError("no cut");
    search += since(t0);
    t0 = Clock::now();
    ph::Rng rng(1);
    sp::Sim sim(plan, 40, rng);
    for (const ph::Op& op : ops) sim.step(op);
    sim.half_a.flush();
    sim.half_b.flush();
    sim.half_a.restore_order();
    sim.half_b.restore_order();
    flush += since(t0);
    t0 = Clock::now();
    if (z) benchmark::DoNotOptimize(sim.z(0x8000100001ULL));
    else benchmark::DoNotOptimize(sim.sample(100000, 40));
    answer += since(t0);
  }
  const double k = static_cast<double>(st.iterations());
  st.counters["search_s"] = search / k;
  st.counters["flush_s"] = flush / k;
  st.counters[z ? "z_s" : "sample_s"] = answer / k;
  st.counters["search_share"] = search / (search + flush + answer);
}

// The peer: each half's operations (renumbered within the half) applied by the dense processor path to
// 20-qubit states, segment by segment between the bridges: the segment after the k-th bridge to 2^k
// states, as many as the split holds then. Args: bridges, threads (0 = all).
void BM_DensePeer(benchmark::State& st) {
  const int bridges = static_cast<int>(st.range(0));
  ph::run_threads = st.range(1) == 0 ? all_threads() : static_cast<int>(st.range(1));
  const std::vector<ph::Op> ops = workload(40, 5000, bridges, true);
  std::vector<std::vector<ph::Op>> segments[2];
  segments[0].resize(1);
  segments[1].resize(1);
  for (const ph::Op& op : ops) {
    const uint64_t wires = ph::qubit_mask(op, 40);
    const bool a = wires & ph::low_mask(20), b = wires >> 20;
    if (a && b) {
      segments[0].emplace_back();
      segments[1].emplace_back();
      continue;
    }
    ph::Op t = op;
    if (b) {
      t.target = op.kind == ph::kPhase ? 0 : op.target - 20;
      t.mask = op.mask >> 20;
    }
    segments[b ? 1 : 0].back().push_back(t);
  }
  std::vector<ph::State> states;
  for (int i = 0; i < 2 << bridges; ++i) {
    states.emplace_back(20);
    states.back().materialize();
    states.back().amps.data[0] = 1.0;
  }
  for (auto _ : st) {
    for (int h = 0; h < 2; ++h) {
      ph::Layout layout(20);
      for (size_t k = 0; k < segments[h].size(); ++k) {
        std::vector<ph::State*> list;
        for (size_t i = 0; i < (size_t{1} << k); ++i) list.push_back(&states[(static_cast<size_t>(h) << bridges) + i]);
        std::vector<uint8_t> applied(segments[h][k].size(), 0);
        ph::RunCounts counts;
        ph::processor_run(list, segments[h][k], applied, layout, 13, [](const std::vector<ph::Op>&) {}, counts);
      }
    }
  }
}

}  // namespace

BENCHMARK(BM_SplitSearch)->ArgsProduct({{40, 60}, {1, 0}})->ArgNames({"qubits", "cut"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitRun)
    ->Args({4, 1, 0})
    ->Args({4, 0, 0})
    ->Args({6, 1, 1})
    ->Args({6, 0, 1})
    ->ArgNames({"bridges", "threads", "z"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_DensePeer)
    ->ArgsProduct({{4, 6}, {1, 0}})
    ->ArgNames({"bridges", "threads"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

int main(int argc, char** argv) { return dense_bench_main(argc, argv); }
