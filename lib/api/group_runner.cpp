#include "api/group_runner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "core/compile.h"
#include "api/dense_run.h"
#include "stabilizer/frame_inputs.h"
#include "api/processor_memory.h"
#include "core/result_json.h"
#include "core/run_state.h"
#include "core/settings.h"
#include "core/workers.h"
#include "gpu/gpu_state.h"
#include "stabilizer/clifford.h"
#include "stabilizer/pauli_sum_run.h"
#include "stabilizer/stabilizer_run.h"
#include "structured/kette.h"
#include "structured/netz_text.h"
#include "structured/split.h"

namespace ph {

namespace {

using Clock = std::chrono::steady_clock;

bool all_of_gates(const std::vector<Gate>& gates, bool (*pred)(const Gate&)) {
  for (const Gate& g : gates)
    if (!pred(g)) return false;
  return true;
}

bool clifford_or_rotation(const Gate& g) { return cl::is_clifford(g) || is_rotation(g); }

bool mps_gate(const Gate& g) {
  return g.cond_bit < 0 && !g.wires.empty() && g.wires.size() <= 3 && is_unitary_code(g.code());
}

// The memory test of the dense step's engines for a state of n qubits: the processor's memory, else the
// graphics device's (not asked with device=cpu). The processor comes first, so that a group it holds
// never starts the OpenCL layer.
GpuFits dense_fits(const std::vector<Gate>& gates, const RunContext& ctx) {
  return [&gates, &ctx](int n, bool real, bool unitary) {
    if (processor_holds(n, ctx.shots(), gates.size())) return true;
    return ctx.device() != Device::kCpu && device_fits(ctx.precision())(n, real, unitary);
  };
}

// Dense work (operations x amplitudes) that the tableau or the frame does far faster when they can take
// the group.
bool heavy_dense_work(int w, size_t operations) {
  return static_cast<double>(std::max<size_t>(operations, 1)) * std::ldexp(1.0, w) > 2e10;
}

// The split step: false when the group has no cut (the choice then goes on).
std::optional<RegisterResult> try_split(const GroupTask& task, const RunContext& ctx) {
  const int w = task.width;
  std::vector<Op> ops;
  ops.reserve(task.gates.size());
  for (const Gate& g : task.gates) {
    Op op = compile(g);
    if (op.cond_bit >= 0 || op.kind >= 5) return std::nullopt;
    ops.push_back(std::move(op));
  }
  unsigned long leading = 0, trailing = 0;
  ops = prepare_static(std::move(ops), w, first_use().keep_diagonal, leading, trailing);
  const Settings& s = settings();
  const bool z = ctx.output() == Output::kZ;
  sp::Plan plan;
  if (!sp::find(w, ops, s.split_half, z ? std::max(6, s.split_bridges) : s.split_bridges, plan)) return std::nullopt;
  const Clock::time_point t0 = Clock::now();
  run_threads = ctx.threads;
  RegisterResult r;
  r.method = Method::kSplit;
  r.bridges = plan.bridges;
  r.halves[0] = plan.size_a;
  r.halves[1] = plan.size_b;
  r.operations = ops.size();
  r.leading_gates_dropped = leading;
  r.trailing_diagonals_dropped = trailing;
  sp::run_plan(plan, ops, task, ctx, r);
  r.simulate_seconds = seconds_since(t0) - r.sample_seconds;  // the sampling is timed apart
  return r;
}

// The matrix-product-state step: false when the early bound test fails or the engine declines.
std::optional<RegisterResult> try_mps(const GroupTask& task, const RunContext& ctx) {
  const int w = task.width;
  const Settings& s = settings();
  const Clock::time_point t0 = Clock::now();
  std::vector<netz::Gate> list;
  list.reserve(task.gates.size());
  for (const Gate& g : task.gates) list.push_back({g.name, g.wires, g.params});
  if (w < s.kette_min) {
    const uint64_t bounds = kette::early_bound(w, list);
    const int old_bound = static_cast<int>(bounds & 0xFFFFFFFFu);
    const int sharp = static_cast<int>(bounds >> 32);
    const int limit = s.kette_early_log2_set ? s.kette_early_log2 : (w < 27 ? 5 : 6);
    const bool pass = s.kette_scharf ? sharp <= limit : old_bound <= s.kette_early_log2;
    if (env_present("PH_KETTE_DEBUG"))
      std::fprintf(stderr, "KETTE-SCHRANKE %d Qubits: scharf 2^%d, alt 2^%d, Kette %s\n", w, sharp, old_bound,
                   pass ? "ja" : "nein");
    if (!pass) return std::nullopt;
  }
  kette::Options options;
  options.bond_limit = static_cast<uint64_t>(s.kette_bond);
  options.time_limit = s.kette_limit_s;
  options.threads = static_cast<unsigned>(std::max(ctx.threads, 1));
  options.seed = ctx.header.seed;
  options.reorder = true;
  options.group = ctx.chain_groups;
  RegisterResult r;
  try {
    kette::run(task, ctx, list, options, t0, r);
  } catch (const netz::Refusal& refusal) {
    if (env_present("PH_KETTE_DEBUG"))
      std::fprintf(stderr, "KETTE %d Qubits: %s (%s s)\n", w, refusal.what(), netz::fixed(seconds_since(t0), 2).c_str());
    return std::nullopt;
  }
  r.method = Method::kMps;
  r.operations = task.gates.size();
  ++ctx.chain_groups;
  return r;
}

}  // namespace

std::optional<RegisterResult> run_product_state(const GroupTask& task, const RunContext& ctx) {
  const int w = task.width;
  const Clock::time_point t0 = Clock::now();
  std::vector<std::complex<double>> a0(static_cast<size_t>(w), 1.0), a1(static_cast<size_t>(w), 0.0);
  for (const Gate& g : task.gates) {
    const Op op = compile(g);
    if (op.kind != kMatrix || op.mask != 0 || op.target < 0 || op.target >= w)
      throw std::invalid_argument("Product state: unexpected gate");
    const size_t q = static_cast<size_t>(op.target);
    const std::complex<double> x = a0[q], y = a1[q];
    a0[q] = op.matrix[0] * x + op.matrix[1] * y;
    a1[q] = op.matrix[2] * x + op.matrix[3] * y;
  }
  std::vector<double> p1(static_cast<size_t>(w));
  double norm_error = 0;
  int superposed = 0;
  for (size_t q = 0; q < static_cast<size_t>(w); ++q) {
    const double p0 = std::norm(a0[q]), q1 = std::norm(a1[q]), s = p0 + q1;
    if (!std::isfinite(s) || std::fabs(s - 1.0) >= 1e-9) throw std::invalid_argument("State norm drift");
    norm_error = std::max(norm_error, std::fabs(s - 1.0));
    p1[q] = q1 / s;
    if (p0 > 0 && q1 > 0) ++superposed;
  }
  if (superposed < first_use().produkt_min) return std::nullopt;
  RegisterResult r;
  r.norm_error = norm_error;
  r.operations = task.gates.size();
  if (ctx.output() == Output::kZ) {
    double e = 1.0;
    for (size_t q = 0; q < static_cast<size_t>(w); ++q)
      if ((task.z_mask >> q) & 1) e *= 1.0 - 2.0 * p1[q];
    r.expectation = e;
  }
  r.simulate_seconds = seconds_since(t0);
  if (ctx.output() == Output::kSamples) {
    const Clock::time_point t1 = Clock::now();
    uint64_t half = 0, one = 0;
    std::vector<std::pair<uint64_t, uint64_t>> thresholds;  // (bit, threshold)
    for (size_t q = 0; q < static_cast<size_t>(w); ++q) {
      if (p1[q] == 0.5) half |= uint64_t{1} << q;
      else if (p1[q] >= 1.0) one |= uint64_t{1} << q;
      else if (p1[q] > 0) {
        const double t = std::floor(p1[q] * 0x1p64);
        thresholds.emplace_back(uint64_t{1} << q, t >= 0x1p64 ? ~uint64_t{0} : static_cast<uint64_t>(t));
      }
    }
    r.shots.assign(static_cast<size_t>(ctx.shots()), 0);
    for (uint64_t& shot : r.shots) {
      uint64_t s = one;
      if (half) s |= half & ctx.rng();
      for (const auto& [b, t] : thresholds)
        if (ctx.rng() < t) s |= b;
      shot = s;
    }
    r.sample_seconds = seconds_since(t1);
  }
  return r;
}

RegisterResult run_group(const GroupTask& task, const RunContext& ctx) {
  const int w = task.width;
  const std::vector<Gate>& gates = task.gates;
  const Settings& s = settings();
  const bool is_static = !ctx.dynamic;
  const bool not_state = ctx.output() != Output::kState;
  const bool wide = w >= s.clifford_min;

  // 1. Stabilizer tableau.
  if (is_static && not_state && wide && all_of_gates(gates, cl::is_clifford))
    return cl::run_stabilizer(task, ctx);

  // 2. Frame estimate, made once; 3. the frame at once when it is cheap (or asked for first).
  FrameEstimate frame;
  const bool frame_fits = s.rahmen && is_static && not_state && all_of_gates(gates, clifford_or_rotation);
  const GpuFits fits = dense_fits(gates, ctx);
  if (frame_fits && wide) frame = frame_estimate(w, gates, ctx.output(), ctx.shots(), fits);
  auto run_the_frame = [&] { return run_frame(task, ctx, frame); };
  if (frame.usable && (frame.estimate <= s.rahmen_fast_s || s.rahmen_first)) return run_the_frame();

  // 4. Product state.
  if (first_use().produkt && w >= first_use().produkt_min && is_static && not_state && !gates.empty()) {
    bool single_wire = true;
    for (const Gate& g : gates) single_wire = single_wire && g.wires.size() == 1 && !is_dynamic(g);
    if (single_wire)
      if (std::optional<RegisterResult> r = run_product_state(task, ctx)) return std::move(*r);
  }

  // 5. Pauli sum, in place of the frame when the frame is switched off.
  if (!s.rahmen && is_static && not_state && wide && all_of_gates(gates, clifford_or_rotation)) {
    int rotations = 0;
    for (const Gate& g : gates) rotations += is_rotation(g) ? 1 : 0;
    const int limit = ctx.output() == Output::kZ ? s.pauli_k_z : s.pauli_k_samples;
    if (rotations >= 1 && rotations <= limit)
      return ps::run_pauli_sum(task, ctx);
  }

  // 6. Split into two halves.
  if (is_static && not_state && w >= s.split_min && !ctx.header.method_mps)
    if (std::optional<RegisterResult> r = try_split(task, ctx)) return std::move(*r);

  // 7. The frame before the matrix-product state when its estimate is small enough.
  if (frame.usable && w >= s.kette_min && frame.estimate <= s.rahmen_kette_s) return run_the_frame();

  // 8. Matrix-product state.
  if (is_static && not_state && w >= std::min(s.kette_early, s.kette_min) && s.kette_bond != 0 &&
      all_of_gates(gates, mps_gate))
    if (std::optional<RegisterResult> r = try_mps(task, ctx)) return std::move(*r);

  // 9. The frame before the dense step when it is clearly cheaper.
  if (frame.usable) {
    const double dense = frame_dense_estimate(w, gates, fits);
    if (env_present("PH_RAHMEN_DEBUG"))
      std::fprintf(stderr, "RAHMEN nach Kette: Schaetzung %.5f s, dicht %.5f s\n", frame.estimate, dense);
    if (3 * frame.estimate < dense) return run_the_frame();
  }

  // A group narrower than the stabilizer and frame steps take with heavy dense work goes to them after
  // all, as a wider group would; the dense step keeps it when neither can take it.
  if (is_static && not_state && !wide && heavy_dense_work(w, gates.size())) {
    if (all_of_gates(gates, cl::is_clifford))
      return cl::run_stabilizer(task, ctx);
    if (frame_fits) {
      frame = frame_estimate(w, gates, ctx.output(), ctx.shots(), fits);
      if (frame.usable) return run_the_frame();
    }
  }

  // 10. Dense state vector.
  if (w >= 35) throw std::invalid_argument("A connected group of qubits is wider than the simulator can hold");
  if (dense_blocked(w, gates, fits)) {
    // Neither engine holds the state: the device's refusal where one was asked, else the processor's.
    bool device = ctx.device() != Device::kCpu;
    try {
      if (device) gpu_state().warm();
    } catch (const std::exception&) {
      poll_cancel();
      device = false;
    }
    if (device) throw std::invalid_argument("The state is too large for the memory of this computer");
    throw std::invalid_argument("Not enough memory for the state");
  }
  return run_dense(task, ctx);
}

}  // namespace ph
