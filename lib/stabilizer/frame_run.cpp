/*
 * Runs one qubit group by either of two paths. A scheduled run hands the schedule to a batch or
 * depth-first sampler. An unscheduled run grows a vector from one amplitude by applying the
 * program's operations in order, then takes a Z expectation or draws samples from it. Both paths
 * report progress through shared counters and split their time into simulation and sampling.
 */
#include "stabilizer/frame_run.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/run_state.h"
#include "core/seconds.h"
#include "core/settings.h"
#include "core/workers.h"
#include "stabilizer/frame_batch.h"
#include "stabilizer/frame_sample.h"
#include "stabilizer/frame_tree.h"

namespace rf {

namespace {

using Clock = std::chrono::steady_clock;

bool exact_enabled() {
  // Read once per process; later changes to the environment have no effect.
  static const bool on = ph::env_present("PH_RAHMEN_EXACT");
  return on;
}

// Writes the exact outcome distribution to standard error. The diagnostic never changes or ends a run:
// a distribution that cannot be formed (too many qubits or open bits) is reported and skipped.
template <class Pass>
void dump_exact(Pass&& pass) {
  std::vector<double> probs;
  try {
    pass(&probs);
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "RAHMEN_EXACT übersprungen: %s\n", e.what());
    return;
  }
  std::ostringstream text;
  // The classic locale keeps a point as decimal mark, since the comma separates the values; 17
  // digits let each double be read back exactly.
  text.imbue(std::locale::classic());
  text.precision(17);
  text << "RAHMEN_EXACT [";
  for (size_t i = 0; i < probs.size(); ++i) {
    if (i) text << ',';
    text << probs[i];
  }
  text << "]\n";
  std::cerr << text.str();
  std::cerr.precision(17);
}

}  // namespace

double z(const Program& program, const Vec& vec, uint64_t mask) {
  const ps::Pauli p = program.frame.pull(ps::Pauli{0, mask, 0});
  // X on a dormant qubit maps |0⟩ to |1⟩, orthogonal to the state, so the expectation is zero. Z
  // on a dormant qubit only contributes a factor of 1 and is masked out below.
  if (p.x & ~program.active_mask) return 0.0;
  const uint64_t vx = slots_of(program.slot_of, p.x);
  const uint64_t vz = slots_of(program.slot_of, p.z & program.active_mask);
  const uint64_t n = vec.size();
  auto partial = [&](uint64_t lo, uint64_t hi) {
    Amp s(0, 0);
    // The operator moves amplitude i ^ vx to i, so the sign comes from the source index.
    for (uint64_t i = lo; i < hi; ++i) s += std::conj(vec[i]) * sign_of((i ^ vx) & vz) * vec[i ^ vx];
    return s;
  };
  Amp sum(0, 0);
  const int t = std::min(std::max(ph::run_threads, 1), 20);
  if (n >= (uint64_t{1} << 18) && t >= 2) {
    std::vector<Amp> parts(t);
    std::vector<std::thread> threads;
    try {
      for (int j = 0; j < t; ++j)
        threads.emplace_back([&, j] { parts[j] = partial(j * n / t, (j + 1) * n / t); });
    } catch (...) {
      // Destroying a joinable std::thread ends the process, so those already started are joined
      // before rethrowing.
      for (auto& th : threads) th.join();
      throw;
    }
    for (auto& th : threads) th.join();
    // Adding in range order makes the rounding independent of which thread finishes first.
    for (const Amp& a : parts) sum += a;
  } else {
    sum = partial(0, n);
  }
  const Amp value = ipow(p.phase) * sum;
  // A Hermitian product has a real expectation; a larger imaginary part means that frame, phase
  // and vector do not fit together.
  if (std::abs(value.imag()) >= 1e-9) throw std::invalid_argument("Frame: Z value not real");
  return value.real();
}

ph::RegisterResult run(const RunInput& in) {
  const auto t0 = Clock::now();
  ph::RegisterResult r;
  // The kernels and z() read this global, so it must be set before the first operation.
  ph::run_threads = in.threads;
  const Program& program = *in.program;
  ph::Rng& engine = *in.engine;
  r.method = ph::Method::kFrame;
  r.measure_early = in.scheduled;
  r.rotations = program.rotations;
  r.active = in.scheduled ? in.schedule->peak : program.active;
  r.operations = in.gate_count;
  r.trailing_diagonals_dropped = in.dropped;

  if (in.scheduled) {
    const Sched& s = *in.schedule;
    // Simulation and sampling are interleaved on this path, so only the preparation counts here
    // and everything since t0 goes to sample_seconds, the exact dump included.
    r.simulate_seconds = in.preparation_seconds;
    if (exact_enabled())
      dump_exact([&](std::vector<double>* probs) { sample_sched(s, in.shots, engine, probs); });
    // Progress: shots drawn by the depth-first sampler; shots times operations in batch sampling.
    const uint64_t shots = static_cast<uint64_t>(std::max(in.shots, 0));
    ph::progress_done.store(0);
    if (s.peak > ph::settings().rahmen_batch_k || ph::first_use().rahmen_tree) {
      ph::progress_total.store(shots);
      r.shots = sample_sched(s, in.shots, engine, nullptr);
    } else {
      // The lower bound of 1 keeps the total above zero for a schedule without operations when
      // shots are requested.
      ph::progress_total.store(shots * std::max<uint64_t>(s.ops.size(), 1));
      const int t = batch_threads(s, in.shots);
      r.shots = t == 1 ? sample_batch_one(s, in.shots, engine) : sample_batch(s, in.shots, engine, t);
    }
    r.sample_seconds = ph::seconds_since(t0);
    return r;
  }

  Vec vec;
  // Each activation doubles the vector, ending at 2^active amplitudes (three activations: 1 to 8).
  // Reserving that now spares the resizes a reallocation and a second buffer.
  vec.reserve(size_t{1} << program.active);
  vec.push_back(Amp(1, 0));
  ph::progress_total.store(program.ops.size() + static_cast<uint64_t>(std::max(in.shots, 0)));
  ph::progress_done.store(0);
  for (const Op& op : program.ops) {
    // Polled between operations, so a running kernel is finished first.
    ph::poll_cancel();
    apply_op(vec, op.kind == 1, op.angle, op.vx, op.vz, op.phase);
    ph::progress_done.fetch_add(1, std::memory_order_relaxed);
  }
  if (in.output == ph::Output::kZ) r.expectation = z(program, vec, in.z_mask);
  r.simulate_seconds = in.preparation_seconds + ph::seconds_since(t0);
  if (in.output == ph::Output::kSamples) {
    const auto t1 = Clock::now();
    if (exact_enabled())
      dump_exact([&](std::vector<double>* probs) { sample(program, vec, in.shots, engine, probs); });
    // sample() changes its vector while reducing the measurements, so the exact pass above works
    // on a copy and this last use can move it.
    r.shots = sample(program, std::move(vec), in.shots, engine, nullptr);
    r.sample_seconds = ph::seconds_since(t1);
  }
  return r;
}

}  // namespace rf
