#include "structured/split.h"

#include <cmath>
#include <stdexcept>

#include "core/result_json.h"
#include "core/run_memory.h"
#include "core/run_state.h"
#include "structured/split_sim.h"

namespace sp {

namespace {

// Bytes the run of a plan holds at its peak: every branch of both halves, a scratch buffer per branch
// while a half wider than its low block is permuted, the two Gram matrices, and for sampling the
// running sums of the marginal, of every branch of half B and of one exact conditional.
double peak_bytes(const Plan& plan, bool z_output) {
  const double m = std::ldexp(1.0, plan.bridges);
  const double na = std::ldexp(1.0, plan.size_a), nb = std::ldexp(1.0, plan.size_b);
  const bool permuted = plan.size_a > 16 || plan.size_b > 16;
  double amps = m * (na + nb) * (permuted ? 2 : 1) + 2 * m * m;
  double doubles = z_output ? 0 : na + (m + 1) * nb;
  return amps * 16 + doubles * 8;
}

}  // namespace

void run_plan(const Plan& plan, const std::vector<ph::Op>& ops, const ph::GroupTask& task, const ph::RunContext& ctx,
              ph::RegisterResult& result) {
  const int n = task.width;
  const bool z_output = ctx.output() == ph::Output::kZ;
  // Every single buffer would pass the core's own test, so the whole need is checked before the first.
  if (peak_bytes(plan, z_output) > static_cast<double>(ph::run_memory())) throw std::invalid_argument("Not enough memory for the state");
  Sim sim(plan, n, ctx.rng);
  ph::progress_total.store(ops.size());
  ph::progress_done.store(0);
  for (const ph::Op& op : ops) sim.step(op);
  sim.flush();
  sim.half_a.restore_order();
  sim.half_b.restore_order();
  result.bridges = sim.bridges;
  result.blocked_runs += sim.half_a.runs + sim.half_b.runs;
  result.permutations += sim.half_a.permutations + sim.half_b.permutations;
  if (z_output) {
    result.expectation = sim.z(task.z_mask);
  } else {
    const auto t0 = std::chrono::steady_clock::now();
    result.shots = sim.sample(ctx.shots(), n);
    result.sample_seconds = ph::seconds_since(t0);
  }
}

}  // namespace sp
