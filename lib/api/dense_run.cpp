#include "api/dense_run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "core/compensated.h"
#include "core/compile.h"
#include "core/processor_run.h"
#include "core/result_json.h"
#include "api/dense_sampling.h"
#include "api/processor_memory.h"
#include "api/work_estimate.h"
#include "core/run_state.h"
#include "core/settings.h"
#include "core/sparse.h"
#include "core/state.h"
#include "core/workers.h"
#include "gpu/gpu_state.h"
#include "gpu/tile_planner.h"
#include "numtext/numtext.h"

namespace ph {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const char* message) { throw std::invalid_argument(message); }

void check_total(double total, const char* message) {
  if (!std::isfinite(total) || std::fabs(total - 1.0) >= 1e-9) fail(message);
}

// Device choice of a static group: true when the group would go to the graphics card. A candidate must
// pass both the memory test and, with device=auto, the work test; the work test comes first because it
// costs nothing, while the memory test starts the OpenCL layer (a fraction of a second and tens of MiB).
// A group wider than the processor's usual states goes to the device when the device holds it; otherwise
// the processor takes it if its memory does.
bool wants_gpu(int w, const std::vector<Op>& ops, const GroupTask& task, const RunContext& ctx) {
  const Device device = ctx.header.device;
  if (ctx.dynamic || ctx.output() == Output::kState || device == Device::kCpu) return false;
  if (!(w > 15 || (w > 10 && device == Device::kGpu))) return false;
  if (w > kMaxDenseQubits) return !dense_blocked(w, task.gates, device_fits(ctx.precision()));
  if (device == Device::kAuto && !env_present("PH_KURZ_AUS")) {
    double weight = 0;
    for (const Op& op : ops) {
      const bool light = !conditioned(op) && (op.kind == kPhase || (op.kind == kMatrix && diagonal_matrix(op)));
      weight += light ? 0.25 : 1.0;
    }
    if (weight * static_cast<double>(1ULL << w) < 8388608.0) return false;
  }
  try {
    gpu_state().warm();
    return (16ULL << w) <= GpuState::usable_memory();
  } catch (const std::exception&) {
    poll_cancel();  // a cancel during the device's opening ends the run, not only the device's part
    return false;
  }
}

// The state text: [[re,im],...] in index order, "%.17g" numbers.
std::string state_text(const cplx* amps, unsigned long long n) {
  std::string j;
  j.reserve(static_cast<size_t>(n) * 24 + 2);
  j += '[';
  for (unsigned long long i = 0; i < n; ++i) {
    if (i) j += ',';
    j += '[';
    append_g17(j, amps[i].real());
    j += ',';
    append_g17(j, amps[i].imag());
    j += ']';
  }
  j += ']';
  return j;
}

// Whether a state stays real under the operations: every stored amplitude real and every operation real.
bool real_group(const Sparse& sparse, const std::vector<Op>& ops) {
  for (const auto& [index, a] : sparse.amplitudes)
    if (a.imag() != 0.0) return false;
  for (const Op& op : ops) {
    switch (op.kind) {
      case kMultiX:
      case kSwap:
      case kMark:
      case kDiffuse: break;
      case kMatrix:
      case kControlled:
        for (const cplx& m : op.matrix)
          if (m.imag() != 0.0) return false;
        break;
      case kPhase:
        if (op.phase.imag() != 0.0) return false;
        break;
      default: return false;
    }
  }
  return true;
}

}  // namespace

namespace {

// The group on the graphics card: relabelling by use, the device state from the sparse start, the tile
// planner, then the norm check, samples or <Z> from device block sums, and the release of a wide state.
void run_on_device(int w, const std::vector<Op>& ops, std::vector<uint8_t>& applied, Sparse& sparse, uint64_t z_mask,
                   const RunContext& ctx, RegisterResult& r, std::vector<uint64_t>& shots) {
  GpuState& gs = gpu_state();
  const bool real = real_group(sparse, ops);
  // Positions by use: the most used qubits at the lowest positions, which every tile holds.
  std::vector<std::pair<long long, int>> order(static_cast<size_t>(w));
  for (int q = 0; q < w; ++q) order[static_cast<size_t>(q)] = {0, q};
  for (size_t k = 0; k < ops.size(); ++k) {
    if (applied[k] || ops[k].kind == kMark || ops[k].kind == kDiffuse) continue;
    for (uint64_t m = qubit_mask(ops[k], w); m; m &= m - 1) --order[static_cast<size_t>(__builtin_ctzll(m))].first;
  }
  std::stable_sort(order.begin(), order.end());
  Layout layout(w);
  for (int p = 0; p < w; ++p) {
    layout.qubit_at[static_cast<size_t>(p)] = order[static_cast<size_t>(p)].second;
    layout.position_of[static_cast<size_t>(order[static_cast<size_t>(p)].second)] = p;
  }
  std::vector<Op> placed;
  placed.reserve(ops.size());
  for (const Op& op : ops) placed.push_back(layout.translate(op));
  Sparse start(sparse.cap);
  start.amplitudes.clear();
  for (const auto& [index, a] : sparse.amplitudes) start.amplitudes[layout.to_positions(index)] = a;
  sparse.amplitudes = {};
  bool single_ok = true;
  for (const Op& op : ops) single_ok = single_ok && !conditioned(op) && op.kind < kDiagonal;

  const Clock::time_point begin_clock = Clock::now();
  gs.begin(w, start, real, single_ok, ctx.precision());
  start.amplitudes = {};
  gs.work_budget = 2000000000000ULL;
  r.gpu = true;
  r.real = gs.real != 0;
  r.single = gs.single != 0;
  const Clock::time_point plan_clock = Clock::now();
  plan_tiles(gs, placed, w, applied, ctx.rng, r.blocked_runs);
  if (first_use().gpu_profile)
    std::fprintf(stderr, "PROFILE begin %.1f ms, plan_tiles %.1f ms\n", seconds_since(begin_clock) * 1e3 - seconds_since(plan_clock) * 1e3,
                 seconds_since(plan_clock) * 1e3);

  const double tolerance = gs.single ? 1e-3 : 1e-9;
  double norm_error = 0;
  if (ctx.output() != Output::kSamples) {
    const Clock::time_point t0 = Clock::now();
    double total = 0;
    for (double s : gs.sums(0, 0)) total += s;
    if (first_use().gpu_profile) std::fprintf(stderr, "PROFILE norm %.1f ms\n", seconds_since(t0) * 1e3);
    if (!std::isfinite(total) || std::fabs(total - 1.0) >= tolerance) fail("State norm drift");
    norm_error = std::fabs(total - 1.0);
  }
  r.simulate_seconds = seconds_since(plan_clock);
  if (ctx.output() == Output::kSamples) {
    const Clock::time_point t0 = Clock::now();
    const std::vector<double> S = gs.sums(0, 0);
    const size_t M = S.size();
    std::vector<double> C(M + 1, 0.0);
    for (size_t b = 0; b < M; ++b) C[b + 1] = C[b] + S[b];
    const double T = C[M];
    if (!std::isfinite(T) || std::fabs(T - 1.0) >= tolerance) fail("Probability total drift");
    norm_error = std::max(norm_error, std::fabs(T - 1.0));
    const auto draws = sorted_draws(T, ctx.shots(), ctx.rng);
    std::vector<uint64_t> blocks;
    std::vector<double> offsets;
    blocks.reserve(draws.size());
    offsets.reserve(draws.size());
    size_t b = 0;
    for (const auto& [v, s] : draws) {
      while (b + 1 < M && v >= C[b + 1]) ++b;
      while (b > 0 && S[b] <= 0) --b;
      blocks.push_back(b);
      offsets.push_back(std::max(v - C[b], 0.0));
    }
    const auto found = gs.locate(blocks, offsets);
    for (size_t k = 0; k < draws.size(); ++k) {
      if (!(found[k].second > 0)) fail("Sampled an impossible answer");
      shots[static_cast<size_t>(draws[k].second)] = layout.to_qubits(found[k].first);
    }
    r.sample_seconds = seconds_since(t0);
    r.shots = std::move(shots);
  } else if (ctx.output() == Output::kZ) {
    double e = 0;
    for (double s : gs.sums(1, layout.to_positions(z_mask))) e += s;
    r.expectation = e;
  }
  r.norm_error = norm_error;
  if (w > 25 && !env_present("PH_GPU_KEEP")) {
    phm::release_state();
    gs.contents = nullptr;
  }
}

}  // namespace

GpuFits device_fits(Precision precision) {
  return [precision](int n, bool real, bool unitary) { return gpu_state().fits(n, real, unitary, precision); };
}

namespace {

// A dynamic program: one trajectory per shot, always on the processor.
void run_trajectories(int w, const std::vector<Op>& ops, const RunContext& ctx, State& state, RegisterResult& r) {
  std::vector<uint64_t> shots(static_cast<size_t>(ctx.shots()), 0);
  double norm_error = 0;
  state.materialize();
  state.amps.data[0] = 1.0;
  progress_total.store(static_cast<uint64_t>(ctx.shots()));
  std::vector<int> bits(static_cast<size_t>(w));
  for (int s = 0; s < ctx.shots(); ++s) {
    poll_cancel();
    progress_done.store(static_cast<uint64_t>(s));
    if (s > 0) {
      zero(state.amps);
      state.amps.data[0] = 1.0;
    }
    std::fill(bits.begin(), bits.end(), 0);
    for (const Op& op : ops) {
      poll_cancel();  // one trajectory of a wide state may take seconds
      state.dynamic_op(op, bits, ctx.rng);
    }
    const double norm = state.norm();
    check_total(norm, "State norm drift");
    norm_error = std::max(norm_error, std::fabs(norm - 1.0));
    if (!ctx.has_m)
      for (int q = 0; q < w; ++q) bits[static_cast<size_t>(q)] = state.measure(q, ctx.rng);
    uint64_t word = 0;
    for (int q = 0; q < w; ++q)
      if (bits[static_cast<size_t>(q)]) word |= bit(q);
    shots[static_cast<size_t>(s)] = word;
  }
  r.norm_error = norm_error;
  r.shots = std::move(shots);
}

// The sparse start: operations from the first on while the state stays sparse (groups above 11 qubits).
// Marks them in `applied`; true when every operation was taken.
bool sparse_start(int w, const std::vector<Op>& ops, Sparse& sparse, std::vector<uint8_t>& applied,
                  RegisterResult& r) {
  if (w <= 11) return false;
  const Clock::time_point t0 = Clock::now();
  size_t k = 0;
  while (k < ops.size() && sparse.apply(ops[k])) applied[k++] = 1;
  r.sparse_ops = k;
  if (first_use().gpu_profile)
    std::fprintf(stderr, "PROFILE dünn: %.1f ms, %zu Gatter, %zu Amplituden\n", seconds_since(t0) * 1e3, k,
                 sparse.amplitudes.size());
  return k == ops.size();
}

// The rest of the operations on the processor: the state vector from the sparse start, blocked runs of
// 2^B amplitudes with qubit permutations between them.
void evolve(int w, const std::vector<Op>& ops, std::vector<uint8_t>& applied, Sparse& sparse,
            const RunContext& ctx, State& state, Layout& layout, RegisterResult& r) {
  const int B = w < 17 ? w : 13;
  state.materialize();
  // Only the positions some stored index has a 1 at can hold a 1: the first runs then compute (and fault
  // in) only the blocks the start state reaches.
  uint64_t support = 0;
  if (w >= 12) {
    for (const auto& [index, a] : sparse.amplitudes) {
      state.amps.data[index] = a;
      support |= index;
    }
  } else {
    state.amps.data[0] = 1.0;
  }
  state.support = support;
  sparse.amplitudes = {};
  std::vector<int> bits(static_cast<size_t>(w), 0);
  RunCounts counts;
  // Grover rounds (MARK and DIFFUSE stretches) take two passes per stretch instead of two per round.
  auto whole = [&](const std::vector<Op>& stretch) {
    if (state.grover_stretch(stretch)) return;
    for (const Op& op : stretch) state.dynamic_op(op, bits, ctx.rng);
  };
  processor_run({&state}, ops, applied, layout, B, whole, counts);
  r.blocked_runs += counts.runs;
  r.permutations += counts.permutations;
  give(std::move(state.scratch));
}

// The state text in qubit order: the positions permuted back first.
std::string ordered_state_text(int w, bool sparse_final, const Sparse& sparse, State& state, Layout& layout) {
  if (sparse_final) {
    state.materialize();
    for (const auto& [index, a] : sparse.amplitudes) state.amps.data[index] = a;
  } else {
    for (int p = 0; p < w; ++p) {
      const int q = layout.qubit_at[static_cast<size_t>(p)];
      if (q == p) continue;
      const int other = layout.position_of[static_cast<size_t>(p)];
      state.swap_bits({{p, other}});
      layout.swap_positions(p, other);
    }
    give(std::move(state.scratch));
  }
  return state_text(state.amps.data, state.size());
}

}  // namespace

RegisterResult run_dense(const GroupTask& task, const RunContext& ctx) {
  const int w = task.width;
  if (w >= 35) fail("A connected group of qubits is wider than the simulator can hold");
  std::vector<Op> ops;
  ops.reserve(task.gates.size());
  for (const Gate& g : task.gates) ops.push_back(compile(g));

  // Device and limits. Past 24 qubits the processor takes static groups only: a trajectory per shot or
  // a state text of that width is beyond any sensible time or answer size.
  const bool gpu = wants_gpu(w, ops, task, ctx);
  if (!gpu) {
    if (w > kMaxDenseQubits && (ctx.dynamic || ctx.output() == Output::kState))
      fail("Programs with measurements or noise are limited to 24 qubits");
    if (w >= 20 && !processor_holds(w, ctx.shots(), ops.size())) fail("Not enough memory for the state");
    if (dense_over_limit(w, ops.size(), ctx.dynamic, ctx.shots(), ctx.threads)) fail("Work budget exceeded");
  }
  run_threads = w < 18 ? 1 : ctx.threads;

  // The pass sequence of a static group.
  RegisterResult r;
  unsigned long trailing = 0, leading = 0;
  if (!ctx.dynamic)
    ops = prepare_static(std::move(ops), w, ctx.output() == Output::kState || first_use().keep_diagonal, leading,
                         trailing);
  r.operations = ops.size();
  r.leading_gates_dropped = leading;
  r.trailing_diagonals_dropped = trailing;
  const Clock::time_point sim_start = Clock::now();
  State state(w);

  if (ctx.dynamic) {
    run_trajectories(w, ops, ctx, state, r);
    r.simulate_seconds = seconds_since(sim_start);
    return r;
  }

  // Sparse start, then the graphics card or the processor for the rest.
  const uint64_t sparse_cap = gpu && w < 25 ? static_cast<uint64_t>(first_use().sparse_gpu) : 8192;
  Sparse sparse(w > 11 ? std::min<uint64_t>(uint64_t{1} << (w - 6), sparse_cap) : 1);
  std::vector<uint8_t> applied(ops.size(), 0);
  const bool sparse_final = sparse_start(w, ops, sparse, applied, r);
  r.sparse_final = sparse_final;
  const bool samples = ctx.output() == Output::kSamples;
  if (gpu && !sparse_final) {
    std::vector<uint64_t> shots;
    if (samples) shots.assign(static_cast<size_t>(ctx.shots()), 0);
    run_on_device(w, ops, applied, sparse, task.z_mask, ctx, r, shots);
    r.simulate_seconds = seconds_since(sim_start) - r.sample_seconds;
    return r;
  }
  Layout layout(w);
  if (!sparse_final) evolve(w, ops, applied, sparse, ctx, state, layout, r);

  // Norm check of the evolution (sampling checks its own total).
  double norm_error = 0;
  if (sparse_final) {
    double total = 0;
    for (const auto& [index, a] : sparse.amplitudes) total += std::norm(a);
    check_total(total, "State norm drift");
    norm_error = std::fabs(total - 1.0);
  } else if (!samples) {
    const double norm = state.norm();
    check_total(norm, "State norm drift");
    norm_error = std::fabs(norm - 1.0);
  }
  r.simulate_seconds = seconds_since(sim_start);

  // The answer: shots, <Z> or the state.
  if (samples) {
    const Clock::time_point t0 = Clock::now();
    std::vector<uint64_t> shots(static_cast<size_t>(ctx.shots()), 0);
    if (sparse_final) {
      sample_sparse(sparse, ctx.rng, shots);
    } else {
      const double total = sample_state(state, layout, ctx.table_request, ctx.rng, shots, &r.outcome_table);
      norm_error = std::max(norm_error, std::fabs(total - 1.0));
    }
    r.sample_seconds = seconds_since(t0);
    r.shots = std::move(shots);
  } else if (ctx.output() == Output::kZ) {
    r.expectation = sparse_final ? sparse_z(sparse, task.z_mask) : state_z(state, layout, task.z_mask);
  } else {
    r.state = ordered_state_text(w, sparse_final, sparse, state, layout);
  }
  r.norm_error = norm_error;
  return r;
}

}  // namespace ph
