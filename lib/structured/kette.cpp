/*
 * Answers one group by building the matrix-product state once and then only reading it. The engine
 * picks the chain order, applies the gates in sequence, brings the chain into right-canonical form
 * and checks its norm. Sampling relies on that form and shares the constant state between threads,
 * each with its own generator and its own range of the output.
 */
#include "structured/kette.h"

#include <atomic>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <thread>

#include "core/run_state.h"
#include "structured/netz_gemm.h"
#include "structured/netz_text.h"

namespace kette {

namespace {

using Clock = std::chrono::steady_clock;

// Runs while ordering_ is initialised, before mps_ takes its order. Masks and shots hold one bit
// per qubit in 64 bits, hence the upper bound.
Ordering checked_order(int n, const std::vector<netz::Gate>& gates, bool reorder) {
  if (n < 1 || n > 64) throw netz::Refusal("kette_ungueltig", "Kette: 1 bis 64 Qubits");
  return choose_order(n, gates, reorder);
}

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

}  // namespace

uint64_t thread_seed(uint64_t seed, uint64_t group, uint64_t thread) {
  // The offsets group·2^32 + thread lie below 2^63, so the seeds of a run are distinct; the one that
  // meets the run's own seed moves into the upper half of offsets, which no other seed uses.
  const uint64_t s = seed * 1000003u + (group << 32) + thread;
  // With seed, group and thread all 0 the sum is 0, the run's own seed, so 2^63 is returned.
  return s == seed ? s ^ (uint64_t{1} << 63) : s;
}

Engine::Engine(int n, const std::vector<netz::Gate>& gates, const Options& options, Clock::time_point start)
    : ordering_(checked_order(n, gates, options.reorder)),
      mps_(n, ordering_.order, options.bond_limit, options.time_limit, options.threads, start),
      options_(options) {
  netz::THREADS = static_cast<int>(std::max(options.threads, 1u));
  for (const netz::Gate& g : gates) mps_.gate(g);
  mps_.right_canonical();
  const double x = mps_.zexp(0);
  // Written as a negated comparison so that a NaN norm is refused too.
  if (!(std::abs(x - 1) < 1e-9)) throw netz::Refusal("kette_fehler", "Kette: Norm " + netz::fixed(x, 12) + " statt 1");
}

std::vector<uint64_t> Engine::sample(int shots) const {
  const size_t total = static_cast<size_t>(std::max(shots, 0));
  const size_t threads = std::min<size_t>(std::max<size_t>(1, total / 64), std::max(options_.threads, 1u));
  std::vector<uint64_t> out(total);
  std::atomic<bool> cancelled{false};
  auto draw = [&](size_t i) {
    std::mt19937_64 rng(thread_seed(options_.seed, options_.group, i));
    // Neighbouring ranges meet without gap or overlap: 200 shots on 3 threads give 0–66, 66–133
    // and 133–200, ends excluded.
    const size_t first = i * total / threads, last = (i + 1) * total / threads;
    for (size_t s = first; s < last; ++s) {
      if ((s - first) % 64 == 0 && (ph::cancel_flag.load(std::memory_order_relaxed) != 0 || cancelled.load())) {
        // An exception leaving a thread would end the process, so workers only set the flag; the
        // throw follows after all are joined.
        cancelled.store(true);
        return;
      }
      out[s] = mps_.sample(rng);
    }
  };
  if (threads == 1) {
    draw(0);
  } else {
    std::vector<std::thread> team;
    team.reserve(threads);
    for (size_t i = 0; i < threads; ++i) team.emplace_back(draw, i);
    for (std::thread& t : team) t.join();
  }
  if (cancelled.load()) throw std::runtime_error("Cancelled");
  return out;
}

void run(const ph::GroupTask& task, const ph::RunContext& ctx, const std::vector<netz::Gate>& gates,
         const Options& options, Clock::time_point start, ph::RegisterResult& result) {
  const Engine engine(task.width, gates, options, start);
  result.bond = engine.state().max_bond();
  if (ctx.output() == ph::Output::kZ) {
    result.expectation = engine.state().zexp(task.z_mask);
    result.simulate_seconds = since(start);
    return;
  }
  result.simulate_seconds = since(start);
  const Clock::time_point t = Clock::now();
  result.shots = engine.sample(ctx.shots());
  result.sample_seconds = since(t);
}

}  // namespace kette
