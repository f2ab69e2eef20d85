/*
 * Simulates one connected group of qubits as a full state vector and returns its samples, <Z> or
 * state text. run_dense compiles the gates, picks processor or graphics card and checks the work
 * budget. A dynamic program is replayed once per shot; a static one starts as a sparse map and
 * moves to a dense state only when an operation no longer fits. Dense runs may reorder qubits, so
 * indices and masks pass through Layout before they mean qubits again. Norms are checked before
 * results are returned, and random numbers come from ctx.rng in a fixed order.
 */
#include "core/run/dense_run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "core/compensated.h"
#include "core/compile.h"
#include "core/numtext.h"
#include "core/processor_run.h"
#include "core/result_json.h"
#include "core/run_state.h"
#include "core/settings.h"
#include "core/sparse.h"
#include "core/state.h"
#include "core/workers.h"
#include "gpu/gpu_state.h"
#include "gpu/tile_planner.h"

namespace ph {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const char* message) { throw std::invalid_argument(message); }

// The finite test is needed because NaN compares false with every limit and would otherwise pass.
void check_total(double total, const char* message) {
  if (!std::isfinite(total) || std::fabs(total - 1.0) >= 1e-9) fail(message);
}

// Parts of a reduction over `items` (block sums, Z sums).
int reduction_parts(unsigned long long items, unsigned long long amplitudes) {
  // Small states use one part. Otherwise the least of items, pool size plus one and threads
  // decides: 4 blocks, 7 pool workers and 16 threads give 4 parts.
  const int threads = amplitudes >= kParallelMin ? run_threads : 1;
  const int pool_parts = pool() ? pool()->size() + 1 : 1;
  return static_cast<int>(std::max<unsigned long long>(
      1, std::min<unsigned long long>({items, static_cast<unsigned long long>(pool_parts),
                                       static_cast<unsigned long long>(threads)})));
}

// Device choice of a static group: true when the group would go to the graphics card.
bool wants_gpu(int w, const std::vector<Op>& ops, const RunContext& ctx) {
  const Device device = ctx.header.device;
  if (ctx.dynamic || ctx.output() == Output::kState || device == Device::kCpu) return false;
  // Above 15 qubits the card is considered by default, from 11 to 15 only when the header asks for
  // it.
  if (!(w > 15 || (w > 10 && device == Device::kGpu))) return false;
  // Such a width has no processor path in run_dense, so the memory and work tests below are
  // skipped.
  if (w > kMaxDenseQubits) return true;
  try {
    gpu_state().warm();
    // 16 bytes per amplitude: 26 qubits need 1 GiB. Too little memory, or an exception while
    // warming up, falls back to the processor instead of failing the run.
    if ((16ULL << w) > GpuState::usable_memory()) return false;
  } catch (const std::exception&) {
    return false;
  }
  if (device == Device::kAuto && !env_present("PH_KURZ_AUS")) {
    // Estimates whether the work repays using the card, with phases and diagonal matrices at a
    // quarter of a full operation. The limit is 2^23, so 20 qubits need a weight of 8: eight full
    // operations or 32 light ones.
    double weight = 0;
    for (const Op& op : ops) {
      const bool light = !conditioned(op) && (op.kind == kPhase || (op.kind == kMatrix && diagonal_matrix(op)));
      weight += light ? 0.25 : 1.0;
    }
    if (weight * static_cast<double>(1ULL << w) < 8388608.0) return false;
  }
  return true;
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
  // The start amplitudes count too, since operations already applied to the sparse state may have
  // made them complex. Operation kinds not listed below are taken as complex.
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
  // Must be worked out before sparse.amplitudes is emptied further down.
  const bool real = real_group(sparse, ops);
  // Positions by use: the most used qubits at the lowest positions, which every tile holds.
  std::vector<std::pair<long long, int>> order(static_cast<size_t>(w));
  // Uses are counted downwards so that an ascending sort puts the busiest qubit first: five uses
  // give -5, which sorts before -2. Operations already applied are not counted, and ties go to the
  // lower qubit.
  for (int q = 0; q < w; ++q) order[static_cast<size_t>(q)] = {0, q};
  for (size_t k = 0; k < ops.size(); ++k) {
    if (applied[k] || ops[k].kind == kMark || ops[k].kind == kDiffuse) continue;
    for (uint64_t m = qubit_mask(ops[k], w); m; m &= m - 1) --order[static_cast<size_t>(__builtin_ctzll(m))].first;
  }
  std::stable_sort(order.begin(), order.end());
  Layout layout(w);
  for (int p = 0; p < w; ++p) {
    // qubit_at and position_of are inverses of each other and must be filled together.
    layout.qubit_at[static_cast<size_t>(p)] = order[static_cast<size_t>(p)].second;
    layout.position_of[static_cast<size_t>(order[static_cast<size_t>(p)].second)] = p;
  }
  std::vector<Op> placed;
  placed.reserve(ops.size());
  // Operations already applied are translated as well, so that placed keeps the same indices as
  // applied.
  for (const Op& op : ops) placed.push_back(layout.translate(op));
  Sparse start(sparse.cap);
  start.amplitudes.clear();
  // The sparse map is keyed by qubit order, the device state by position, so each index is
  // translated.
  for (const auto& [index, a] : sparse.amplitudes) start.amplitudes[layout.to_positions(index)] = a;
  sparse.amplitudes = {};
  bool single_ok = true;
  // Single precision is permitted only if no operation is conditioned and all kinds lie below
  // kDiagonal. What the device state actually uses is read back after begin.
  for (const Op& op : ops) single_ok = single_ok && !conditioned(op) && op.kind < kDiagonal;

  const Clock::time_point begin_clock = Clock::now();
  gs.begin(w, start, real, single_ok);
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

  // Single precision accumulates far more rounding, so its norm may drift up to 1e-3 instead of
  // 1e-9.
  const double tolerance = gs.single ? 1e-3 : 1e-9;
  double norm_error = 0;
  // Sampling checks the total of its own block sums below, so the sums are not computed twice.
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
    // Block b covers the values from C[b] up to C[b + 1]. Sums 0.25, 0.5, 0.25 give bounds 0,
    // 0.25, 0.75, 1; a draw of 0.6 falls into block 1 with offset 0.35.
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
    // Sorted draws let b walk forward through the blocks in one pass. If a draw is not below the
    // last bound, the walk can end on a block without weight, and the step back returns to one
    // that has some.
    size_t b = 0;
    for (const auto& [v, s] : draws) {
      while (b + 1 < M && v >= C[b + 1]) ++b;
      while (b > 0 && S[b] <= 0) --b;
      blocks.push_back(b);
      offsets.push_back(std::max(v - C[b], 0.0));
    }
    const auto found = gs.locate(blocks, offsets);
    for (size_t k = 0; k < draws.size(); ++k) {
      // Written as a negated comparison so that NaN fails too.
      if (!(found[k].second > 0)) fail("Sampled an impossible answer");
      // Stored at the draw's original shot number, so the sorting does not show in the shot order.
      shots[static_cast<size_t>(draws[k].second)] = layout.to_qubits(found[k].first);
    }
    r.sample_seconds = seconds_since(t0);
    r.shots = std::move(shots);
  } else if (ctx.output() == Output::kZ) {
    double e = 0;
    // The mask is translated to positions, because the device state is indexed that way.
    for (double s : gs.sums(1, layout.to_positions(z_mask))) e += s;
    r.expectation = e;
  }
  r.norm_error = norm_error;
  // Comes after the last read of the device state; contents is reset together with the release.
  if (w > 25 && !env_present("PH_GPU_KEEP")) {
    phm::release_state();
    gs.contents = nullptr;
  }
}

}  // namespace

std::vector<std::pair<double, int>> sorted_draws(double total, int shots, Rng& rng) {
  std::vector<std::pair<double, int>> draws(static_cast<size_t>(shots));
  // Numbers are drawn in shot order before sorting, and each keeps its shot number so results can
  // be put back in place.
  for (int s = 0; s < shots; ++s) draws[static_cast<size_t>(s)] = {total * uniform(rng), s};
  std::sort(draws.begin(), draws.end());
  return draws;
}

bool dense_over_budget(int w, size_t operations, bool dynamic, int shots) {
  const double trajectories = dynamic ? shots : 1;
  // Computed in double, so large products cannot overflow. 1000 trajectories of 20 operations on
  // 12 qubits give 81,920,000 and pass the dynamic limit; 13 qubits double that and fail. An empty
  // list counts as one operation.
  const double work = trajectories * static_cast<double>(std::max<size_t>(1, operations)) * std::ldexp(1.0, w);
  return work > (dynamic ? 1e8 : 2e10);
}

RegisterResult run_dense(const GroupTask& task, const RunContext& ctx) {
  const int w = task.width;
  const std::vector<Gate>& gates = task.gates;
  const uint64_t z_mask = task.z_mask;
  if (w >= 35) fail("A connected group of qubits is wider than the simulator can hold");
  std::vector<Op> ops;
  ops.reserve(gates.size());
  for (const Gate& g : gates) ops.push_back(compile(g));

  const bool gpu = wants_gpu(w, ops, ctx);
  if (w > kMaxDenseQubits && !gpu) fail("Programs with measurements or noise are limited to 24 qubits");

  // Uses the operation count before prepare_static has shortened the list, and applies to
  // processor runs only.
  if (!gpu && dense_over_budget(w, ops.size(), ctx.dynamic, ctx.shots())) fail("Work budget exceeded");
  // Narrow groups run on one thread. write_result later reports this same variable as "threads".
  run_threads = w < 18 ? 1 : ctx.threads;

  RegisterResult r;
  unsigned long trailing = 0, leading = 0;
  // Diagonal operations at the end change phases but neither probabilities nor <Z>; only a state
  // output shows them, so it asks to keep them. Dynamic programs keep their full list.
  if (!ctx.dynamic)
    ops = prepare_static(std::move(ops), w, ctx.output() == Output::kState || first_use().keep_diagonal, leading,
                         trailing);
  r.operations = ops.size();
  r.leading_gates_dropped = leading;
  r.trailing_diagonals_dropped = trailing;
  const Clock::time_point sim_start = Clock::now();
  const bool samples = ctx.output() == Output::kSamples;
  std::vector<uint64_t> shots;
  // Sized up front because results are written by shot number, not appended.
  if (samples) shots.assign(static_cast<size_t>(ctx.shots()), 0);

  State state(w);
  double norm_error = 0;

  if (ctx.dynamic) {
    // One trajectory per shot, always on the processor.
    state.materialize();
    state.amps.data[0] = 1.0;
    progress_total.store(static_cast<uint64_t>(ctx.shots()));
    std::vector<int> bits(static_cast<size_t>(w));
    for (int s = 0; s < ctx.shots(); ++s) {
      poll_cancel();
      progress_done.store(static_cast<uint64_t>(s));
      // The first trajectory uses the state prepared above; later ones must clear what the
      // previous shot left behind.
      if (s > 0) {
        zero(state.amps);
        state.amps.data[0] = 1.0;
      }
      // Conditioned operations read these bits, so results of the previous shot must not remain.
      std::fill(bits.begin(), bits.end(), 0);
      for (const Op& op : ops) state.dynamic_op(op, bits, ctx.rng);
      // Taken before the final measurements, so it reflects the evolution alone.
      const double norm = state.norm();
      check_total(norm, "State norm drift");
      norm_error = std::max(norm_error, std::fabs(norm - 1.0));
      // A program without measurements of its own has all qubits measured at the end, in ascending
      // order, which also fixes the order of the random draws.
      if (!ctx.has_m)
        for (int q = 0; q < w; ++q) bits[static_cast<size_t>(q)] = state.measure(q, ctx.rng);
      uint64_t word = 0;
      for (int q = 0; q < w; ++q)
        if (bits[static_cast<size_t>(q)]) word |= bit(q);
      shots[static_cast<size_t>(s)] = word;
    }
    r.norm_error = norm_error;
    r.simulate_seconds = seconds_since(sim_start);
    r.shots = std::move(shots);
    return r;
  }

  // Sparse start.
  const uint64_t sparse_cap = gpu && w < 25 ? static_cast<uint64_t>(first_use().sparse_gpu) : 8192;
  // The cap grows with the width: 12 qubits allow 64 amplitudes, and from 19 qubits on the usual
  // limit of 8192 holds. Up to 11 qubits the sparse start is skipped.
  Sparse sparse(w > 11 ? std::min<uint64_t>(uint64_t{1} << (w - 6), sparse_cap) : 1);
  std::vector<uint8_t> applied(ops.size(), 0);
  bool sparse_final = false;
  if (w > 11) {
    const Clock::time_point t0 = Clock::now();
    // Stops at the first operation the sparse state refuses, so the applied ones always form a
    // prefix of the list. If none is refused, no dense state is needed for the evolution.
    size_t k = 0;
    while (k < ops.size() && sparse.apply(ops[k])) applied[k++] = 1;
    r.sparse_ops = k;
    sparse_final = k == ops.size();
    if (first_use().gpu_profile)
      std::fprintf(stderr, "PROFILE dünn: %.1f ms, %zu Gatter, %zu Amplituden\n", seconds_since(t0) * 1e3, k,
                   sparse.amplitudes.size());
  }
  r.sparse_final = sparse_final;
  // A group that finished sparse stays off the card even if it was chosen.
  if (gpu && !sparse_final) {
    run_on_device(w, ops, applied, sparse, z_mask, ctx, r, shots);
    r.simulate_seconds = seconds_since(sim_start) - r.sample_seconds;
    return r;
  }

  Layout layout(w);
  const int B = w < 17 ? w : 13;
  if (!sparse_final) {
    state.materialize();
    // The same bound as the sparse start above: from 12 qubits its amplitudes carry over, below
    // that the state begins at index 0 with amplitude 1.
    if (w >= 12) {
      for (const auto& [index, a] : sparse.amplitudes) state.amps.data[index] = a;
    } else {
      state.amps.data[0] = 1.0;
    }
    sparse.amplitudes = {};
    std::vector<int> bits(static_cast<size_t>(w), 0);
    RunCounts counts;
    // The run may leave qubits at other positions, so every later read of the dense state goes
    // through layout.
    processor_run({&state}, ops, applied, layout, B, [&](const Op& op) { state.dynamic_op(op, bits, ctx.rng); },
                  counts);
    r.blocked_runs += counts.runs;
    r.permutations += counts.permutations;
    give(std::move(state.scratch));
  }

  // Norm check of the evolution (sampling checks its own total on the processor).
  if (sparse_final) {
    double total = 0;
    for (const auto& [index, a] : sparse.amplitudes) total += std::norm(a);
    check_total(total, "State norm drift");
    norm_error = std::fabs(total - 1.0);
  } else if (!samples) {
    const double norm = state.norm();
    check_total(norm, "State norm drift");
    norm_error = std::max(norm_error, std::fabs(norm - 1.0));
  }
  r.simulate_seconds = seconds_since(sim_start);

  if (samples) {
    const Clock::time_point t0 = Clock::now();
    if (sparse_final) {
      std::vector<std::pair<uint64_t, double>> pairs;
      pairs.reserve(sparse.amplitudes.size());
      for (const auto& [index, a] : sparse.amplitudes) pairs.emplace_back(index, std::norm(a));
      // Ordered by index so that a given random number picks the same answer whatever order the
      // map iterates in.
      std::sort(pairs.begin(), pairs.end());
      std::vector<double> cumulative(pairs.size());
      double total = 0;
      for (size_t i = 0; i < pairs.size(); ++i) cumulative[i] = total += pairs[i].second;
      if (!std::isfinite(total) || std::fabs(total - 1.0) >= 1e-9) fail("Probability total drift");
      for (uint64_t& shot : shots) {
        const double target = total * uniform(ctx.rng);
        // upper_bound takes the first sum strictly above the target, so an entry of weight zero is
        // passed over: sums 0.25, 0.25, 1 with target 0.25 give index 2. The clamp below covers a
        // target at or past the end.
        const size_t i = static_cast<size_t>(std::upper_bound(cumulative.begin(), cumulative.end(), target) - cumulative.begin());
        shot = pairs[std::min(i, pairs.size() - 1)].first;
      }
    } else {
      const unsigned long long N = state.size();
      // Up to 12 qubits form a single block; 20 qubits give 256 blocks of 4096.
      const unsigned long long K = std::min<unsigned long long>(N, 4096);
      const unsigned long long M = N / K;
      const cplx* a = state.amps.data;
      std::vector<double> block_sums(M, 0.0);
      chunks(M, reduction_parts(M, N), [&](int, unsigned long long b0, unsigned long long b1) {
        for (unsigned long long b = b0; b < b1; ++b) {
          // Each block has its own slot, so workers need no lock, and the sums are the same for
          // any number of parts.
          block_sums[b] = weight_sum(a + b * K, K);
        }
      });
      std::vector<double> C(M + 1, 0.0);
      for (unsigned long long b = 0; b < M; ++b) C[b + 1] = C[b] + block_sums[b];
      const double T = C[M];
      if (!std::isfinite(T) || std::fabs(T - 1.0) >= 1e-9) fail("Probability total drift");
      norm_error = std::max(norm_error, std::fabs(T - 1.0));
      // Hands back the probabilities by qubit index instead of shots and draws no random numbers.
      // This happens only for a single block, so the table has at most 4096 entries.
      if (M == 1 && ctx.table_request) {
        r.outcome_table.resize(N);
        for (unsigned long long i = 0; i < N; ++i) r.outcome_table[layout.to_qubits(i)] = std::norm(a[i]);
        shots.clear();
      } else if (M == 1) {
        std::vector<double> c(N);
        double run = 0;
        unsigned long long last_positive = 0;
        for (unsigned long long i = 0; i < N; ++i) {
          const double p = std::norm(a[i]);
          c[i] = run += p;
          if (p > 0) last_positive = i;
        }
        for (uint64_t& shot : shots) {
          const double target = T * uniform(ctx.rng);
          unsigned long long i = static_cast<unsigned long long>(std::upper_bound(c.begin(), c.end(), target) - c.begin());
          // T comes from weight_sum and c from a plain running sum, so they may differ in the last
          // digits and a target can lie past the end of c. The last answer with weight then takes
          // it.
          if (i >= N) i = last_positive;
          if (!(std::norm(a[i]) > 0)) fail("Sampled an impossible answer");
          shot = layout.to_qubits(i);
        }
      } else {
        // One forward pass serves all draws, since i and R carry over between them. With R = 0.2
        // and p = 0.1, draws 0.25 and 0.28 both stop at the same i, because a hit does not advance
        // it.
        const auto draws = sorted_draws(T, ctx.shots(), ctx.rng);
        unsigned long long b = 0, i = 0, last_positive = 0;
        double R = 0;
        bool first = true, have_positive = false;
        for (const auto& [v, s] : draws) {
          if (first || v >= C[b + 1]) {
            while (v >= C[b + 1] && b < M - 1) ++b;
            // Entering a new block restarts from its prefix sum, which drops rounding gathered
            // inside the previous one.
            i = b * K;
            R = C[b];
            first = false;
          }
          unsigned long long chosen = ~0ULL;
          const unsigned long long end = (b + 1) * K;
          while (i < end) {
            const double p = std::norm(a[i]);
            if (p > 0) {
              last_positive = i;
              have_positive = true;
              if (v < R + p) {
                chosen = i;
                break;
              }
            }
            R += p;
            ++i;
          }
          // Rounding can leave v just above everything summed in the block; the last amplitude
          // with weight seen so far is used instead.
          if (chosen == ~0ULL) {
            if (!have_positive) fail("Sampled an impossible answer");
            chosen = last_positive;
          }
          if (!(std::norm(a[chosen]) > 0)) fail("Sampled an impossible answer");
          shots[static_cast<size_t>(s)] = layout.to_qubits(chosen);
        }
      }
    }
    r.sample_seconds = seconds_since(t0);
    r.shots = std::move(shots);
  } else if (ctx.output() == Output::kZ) {
    if (sparse_final) {
      double e = 0;
      // The sign is the parity of the masked bits: with mask 0b101, index 0b100 counts -1 and
      // index 0b101 counts +1. Sparse indices are already in qubit order.
      for (const auto& [index, a] : sparse.amplitudes) e += (__builtin_popcountll(index & z_mask) & 1 ? -1.0 : 1.0) * std::norm(a);
      r.expectation = e;
    } else {
      const unsigned long long N = state.size();
      // Translating the mask once avoids translating every index back to qubits.
      const uint64_t m = layout.to_positions(z_mask);
      const int parts = reduction_parts(N, N);
      std::vector<double> partial(static_cast<size_t>(parts), 0.0);
      const cplx* a = state.amps.data;
      chunks(N, parts, [&](int part, unsigned long long b0, unsigned long long b1) {
        double e = 0;
        for (unsigned long long i = b0; i < b1; ++i) e += (__builtin_popcountll(i & m) & 1 ? -1.0 : 1.0) * std::norm(a[i]);
        // Each part writes only its own slot; the parts are added afterwards in fixed order.
        partial[static_cast<size_t>(part)] = e;
      });
      double e = 0;
      for (double x : partial) e += x;
      r.expectation = e;
    }
  } else {
    if (sparse_final) {
      state.materialize();
      for (const auto& [index, a] : sparse.amplitudes) state.amps.data[index] = a;
    } else {
      // Brings each qubit p home to position p, swapping amplitudes and layout together. For
      // qubit_at 2, 0, 1 the first swap gives 0, 2, 1 and the second 0, 1, 2; positions already
      // settled are not touched again.
      for (int p = 0; p < w; ++p) {
        const int q = layout.qubit_at[static_cast<size_t>(p)];
        if (q == p) continue;
        const int other = layout.position_of[static_cast<size_t>(p)];
        state.swap_bits({{p, other}});
        layout.swap_positions(p, other);
      }
      give(std::move(state.scratch));
    }
    // Correct only once positions equal qubits, as the text lists amplitudes in index order.
    r.state = state_text(state.amps.data, state.size());
  }
  r.norm_error = norm_error;
  return r;
}

}  // namespace ph
