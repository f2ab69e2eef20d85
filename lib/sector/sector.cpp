/*
 * Turns a gate list into one result line. run derives the start pattern from the preparation
 * gates, lets choose_path pick the processor or the graphics card, and hands the same Series to
 * run_t or run_gpu. The processor path builds the sector tables, puts amplitude 1 on the start
 * pattern, then alternates between running a segment's planned steps and appending one density
 * row. Both paths return an Outcome, from which json_line writes the answer.
 */
#include "sector/sector.h"

#include <atomic>
#include <new>
#include <optional>
#include <stdexcept>

#include "core/amps.h"
#include "numtext/numtext.h"
#include "core/result_line.h"
#include "core/run_memory.h"
#include "core/run_state.h"
#include "core/workers.h"
#include "gpu/gpu_state.h"
#include "gpu/phm.h"
#include "sector/sector_choice.h"
#include "sector/sector_device.h"
#include "sector/sector_occupation.h"
#include "sector/sector_passes.h"
#include "sector/sector_plan.h"
#include "sector/sector_series.h"
#include "sector/sector_tables.h"

namespace sektor_cpu {

namespace {

double seconds(Clock::time_point a, Clock::time_point b) {
  return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(b - a).count()) / 1e9;
}

// Gives a failed allocation the same message as the memory test in choose_path, so callers see one
// error for both.
[[noreturn]] void no_room() { throw std::invalid_argument("Sector does not fit into memory"); }

template <class P>
Outcome run_t(const Series& s) {
  Outcome o;
  o.t0 = Clock::now();
  o.K = bonds_per_pass(3);
  const int parts = s.parts();
  Tables<P> t;
  ph::Amps psi;
  try {
    t = build_tables<P>(s.n, s.k, parts);
  } catch (const std::bad_alloc&) {
    no_room();
  }
  const uint64_t at = t.rank(static_cast<P>(s.pattern));
  // Reading the pattern back confirms that the table holds the start state at this index; the
  // bound is tested first so that cfg is not read past its end.
  if (at >= t.dim || t.cfg[at] != static_cast<P>(s.pattern))
    throw std::invalid_argument("Sector start state mismatch");
  try {
    psi.resize(t.dim);
  } catch (const std::exception&) {
    no_room();
  }
  psi.data[at] = 1.0;
  o.t_setup = Clock::now();

  const ph::cplx* amps = psi.data;
  const auto weight = [amps](uint64_t x) { return std::norm(amps[x]); };
  auto row = [&](bool first) {
    density_row(besetzung(s.n, t.dim, t.cfg.data(), parts, weight), first, o.rows, o.norm_error);
  };
  row(true);

  ph::progress_total.store(s.segments, std::memory_order_release);
  ph::progress_done.store(0, std::memory_order_release);
  std::vector<Step> steps;
  std::vector<cplx> scratch;
  for (uint64_t i = 0; i < s.segments; ++i) {
    ph::poll_cancel();
    const uint64_t b = s.prep + i * s.per_segment;
    // The plan is kept while a segment's gates equal those of the segment before: with prep 10 and
    // per_segment 5, segment 2 compares the gates from 20 with those from 15. Segment 0 has no
    // predecessor, and b - per_segment could wrap below zero there, so i == 0 is tested first.
    if (i == 0 || !same_gates(s.gates, b, b - s.per_segment, s.per_segment)) {
      steps.clear();
      plan_segment(s.gates, b, b + s.per_segment, s.n, o.K, steps, kTableBudget);
    }
    run_steps(t, steps, psi.data, parts, scratch);
    row(false);
    // A reused plan counts again, because its steps ran again.
    o.operations += steps.size();
    ph::progress_done.store(i + 1, std::memory_order_release);
  }
  o.t_end = Clock::now();
  return o;
}

std::string json_line(const Series& s, const Outcome& o) {
  ph::ResultLine line(s.n);
  line.word("precision", o.device ? "double-float" : "double");
  line.word("device", o.device ? "GPU" : "CPU");
  line.word("method", "sector");
  line.word("representation", "complex");
  line.word("output", "reihe");
  line.count("instructions", s.instructions);
  line.count("operations", o.operations);
  line.integer("particles", s.k);
  line.count("sector_dim", s.dim);
  line.integer("bonds_per_pass", o.K);
  line.integer("threads", ph::run_threads);
  line.real("norm_error", o.norm_error);
  line.real("setup_seconds", seconds(o.t0, o.t_setup));
  // Measured from t0, so the setup time is included.
  line.real("compute_seconds", seconds(o.t0, o.t_end));
  line.count("abschnitte", s.segments);
  line.key("dichte");
  line.text() += '[';
  line.text() += o.rows;
  line.text() += ']';
  return line.finish(s.start);
}

}  // namespace

std::string run(int qubits, const std::vector<ph::Gate>& gates, unsigned long series_prep,
                unsigned long series_per_block, unsigned long series_blocks,
                std::chrono::steady_clock::time_point start, unsigned long instructions, ph::Device device) {
  uint64_t pattern = 0;
  // XOR makes a second X on the same site remove the particle again; gates of other kinds leave
  // the pattern alone.
  for (unsigned long i = 0; i < series_prep; ++i)
    if (gates[i].code() == ph::GateCode::kX) pattern ^= uint64_t{1} << (gates[i].wires[0] % 64);
  const int k = __builtin_popcountll(pattern);
  const Series s{qubits, gates, series_prep, series_per_block, series_blocks, start, instructions,
                 pattern, k, sector_dim(qubits, k)};

  const Path path = choose_path(qubits, s.dim, device, ph::run_memory(),
                                []() -> std::optional<DeviceLimits> {
                                  // A device that fails to start counts as absent: auto then falls
                                  // back to the processor, while gpu ends in an error.
                                  try {
                                    ph::gpu_state().warm();
                                  } catch (const std::exception&) {
                                    return std::nullopt;
                                  }
                                  return DeviceLimits{ph::phm::working_set(), ph::phm::max_buffer()};
                                });
  // A pattern takes one bit per site, so 32 sites are the most that fit the narrow type.
  const Outcome o = path == Path::device ? run_gpu(s) : qubits <= 32 ? run_t<uint32_t>(s) : run_t<uint64_t>(s);
  return json_line(s, o);
}

}  // namespace sektor_cpu
