/*
 * Turns one program text into its result text. The header's output kind picks the route: kGrover,
 * kNetz and kReihe go to engines of their own and return at once, while the rest is cut into
 * groups of qubits that no gate joins. Each group runs alone in its own numbering, and the answers
 * are then combined, shots by OR into one word per shot and expectations by product. Small groups
 * may hand back probability tables instead of shots, and these are drawn together after the last
 * group. A Clifford program recognised from its raw text skips both the gate list and the group
 * loop. Programs refused here leave as exceptions.
 */
#include "api/runner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>
#include <stdexcept>

#include "stabilizer/clifford_fast.h"
#include "api/group_runner.h"
#include "api/grover.h"
#include "core/program.h"
#include "core/qubit_sets.h"
#include "core/random.h"
#include "core/result_json.h"
#include "core/run_state.h"
#include "core/settings.h"
#include "core/workers.h"
#include "gpu/gpu_state.h"
#include "sector/sector.h"
#include "structured/netz.h"

namespace ph {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const char* message) { throw std::invalid_argument(message); }

// Admits a pure circuit made of a preparation part followed by equal blocks, and throws for
// anything else. It must run before the series engine, which is handed the three layout numbers as
// they stand.
void check_series(const ProgramHeader& h, const Program& p) {
  if (p.dynamic) fail("Series needs a pure circuit");
  // With 10 gates, 2 of preparation and 2 blocks of 4, the quotient (10 - 2) / 2 = 4 admits the
  // block length and 2 + 4 * 2 = 10 uses up the list. The order of the tests matters: the block
  // count is known to be nonzero before the division, and the preparation to be at most n before
  // the unsigned subtraction.
  const uint64_t n = p.gates.size();
  // The layout sum is compared without overflow: per_block * blocks <= 240 * 2^64 cannot be formed.
  const bool layout_ok = h.series_per_block != 0 && h.series_blocks >= 1 && h.series_blocks <= 240 &&
                         h.series_prep <= n && h.series_per_block <= (n - h.series_prep) / h.series_blocks &&
                         h.series_prep + h.series_per_block * h.series_blocks == n;
  if (!layout_ok) fail("Invalid series layout");
  if (h.qubits < 2 || p.gates.empty()) fail("Series needs the graphics card");
  bool any_xxz = false;
  for (uint64_t i = 0; i < n; ++i) {
    const GateCode c = p.gates[i].code();
    bool allowed = false;
    if (i < h.series_prep) {
      allowed = c == GateCode::kX || c == GateCode::kI;
    } else {
      // Apart from kXxz, the gates allowed in the blocks are diagonal: they change phases and
      // leave every probability as it was.
      switch (c) {
        case GateCode::kI:
        case GateCode::kP:
        case GateCode::kS:
        case GateCode::kT:
        case GateCode::kZ:
        case GateCode::kRz:
        case GateCode::kCz:
        case GateCode::kCp:
        case GateCode::kSdg:
        case GateCode::kTdg:
        case GateCode::kXxz: allowed = true; break;
        default: break;
      }
    }
    if (!allowed) fail("Series needs the graphics card");
    any_xxz = any_xxz || c == GateCode::kXxz;
  }
  if (!any_xxz) fail("Series needs the graphics card");
}

// The group list: qubits joined by the program's structure, ordered by smallest qubit. On the Clifford
// fast path `scan` gives the partner pairs and the used mask in place of gates.
std::vector<std::vector<int>> make_groups(const ProgramHeader& h, const Program& p, const CliffordScan* scan) {
  const int n = h.qubits;
  QubitSets g(n);
  // A dynamic program and a full state output are never cut, so they reach the group loop as one
  // group holding the whole register.
  if (n >= 2 && (p.dynamic || h.output == Output::kState)) g.join_all();
  std::vector<bool> used(static_cast<size_t>(n), false);
  for (const Gate& gate : p.gates) {
    if ((gate.code() == GateCode::kMark || gate.code() == GateCode::kDiffuse) && n >= 2) g.join_all();
    // Joining each wire to the first puts all wires of a gate in one set. run_one relies on this
    // when it looks at the first wire alone to decide whose gate it is.
    for (size_t k = 1; k < gate.wires.size(); ++k) g.join(gate.wires[0], gate.wires[k]);
    if (gate.cond_bit >= 0 && n >= 2) g.join_all();
    for (int w : gate.wires) used[static_cast<size_t>(w)] = true;
  }
  if (scan) {
    for (const auto& [a, b] : scan->pairs) g.join(a, b);
    for (int q = 0; q < n; ++q)
      if ((scan->used >> q) & 1) used[static_cast<size_t>(q)] = true;
  }
  std::vector<std::vector<int>> sets(static_cast<size_t>(n));
  // Qubits are visited in ascending order, so each group comes out sorted. The consecutive test
  // and the bit numbering in run_one depend on that.
  for (int q = 0; q < n; ++q) sets[static_cast<size_t>(g.find(q))].push_back(q);
  std::vector<std::vector<int>> groups;
  int used_sets = 0;
  for (auto& s : sets) {
    if (s.empty()) continue;
    if (std::any_of(s.begin(), s.end(), [&](int q) { return used[static_cast<size_t>(q)]; })) ++used_sets;
    groups.push_back(std::move(s));
  }
  // Cutting needs at least 25 qubits and two sets that gates touch. A 30-qubit program with a
  // single chain on qubits 0 to 9 has one such set and stays whole; with two chains it is cut, and
  // each idle qubit becomes a group of its own.
  if (n >= 25 && used_sets >= 2) return groups;
  std::vector<int> all(static_cast<size_t>(n));
  std::iota(all.begin(), all.end(), 0);
  return {all};
}

// Joins the outcome tables of small groups batch by batch and draws every shot from each batch.
void sample_tables(const std::vector<std::pair<std::vector<int>, std::vector<double>>>& tables, int shots, Rng& rng,
                   std::vector<uint64_t>& words, double& norm_error) {
  // Upper limit on the qubits joined in one batch, since the joint table doubles with each qubit.
  // The first table of a batch is taken whatever its width, so the loop always advances.
  const int limit = first_use().klein_bits;
  size_t next = 0;
  while (next < tables.size()) {
    size_t end = next + 1;
    int width = static_cast<int>(tables[next].first.size());
    while (end < tables.size() && width + static_cast<int>(tables[end].first.size()) <= limit) {
      width += static_cast<int>(tables[end].first.size());
      ++end;
    }
    std::vector<double> joint{1.0};
    std::vector<uint64_t> joint_words{0};
    for (size_t t = next; t < end; ++t) {
      const auto& [qubits, table] = tables[t];
      double sum = 0;
      for (double x : table) sum += x;
      // The finite test is needed on its own, because a NaN compares false with the tolerance and
      // would pass.
      if (!std::isfinite(sum) || std::fabs(sum - 1.0) >= 1e-9) fail("Probability total drift");
      std::vector<double> probs(joint.size() * table.size());
      std::vector<uint64_t> ws(probs.size());
      for (size_t e = 0; e < table.size(); ++e) {
        // Table index bits are group bits and are moved to register positions here: for qubits {3,
        // 5}, entry 2 has bit 1 set and gives the word 1 << 5 = 32.
        uint64_t word = 0;
        for (size_t j = 0; j < qubits.size(); ++j)
          if ((e >> j) & 1) word |= uint64_t{1} << qubits[j];
        const double pe = table[e] / sum;
        for (size_t k = 0; k < joint.size(); ++k) {
          probs[e * joint.size() + k] = joint[k] * pe;
          ws[e * joint.size() + k] = word | joint_words[k];
        }
      }
      joint = std::move(probs);
      joint_words = std::move(ws);
    }
    const size_t N = joint.size();
    std::vector<double> prefix(N);
    double total = 0;
    size_t last_positive = 0;
    for (size_t i = 0; i < N; ++i) {
      total += joint[i];
      prefix[i] = total;
      if (joint[i] > 0) last_positive = i;
    }
    if (!std::isfinite(total) || std::fabs(total - 1.0) >= 1e-9) fail("Probability total drift");
    norm_error = std::max(norm_error, std::fabs(total - 1.0));
    std::vector<uint32_t> guide(N);
    size_t at = 0;
    for (size_t w = 0; w < N; ++w) {
      // guide[w] is the first entry whose prefix exceeds the share w/N of the total. For
      // probabilities 0.5, 0, 0, 0.5 the prefixes are 0.5, 0.5, 0.5, 1 and the guide is 0, 0, 3,
      // 3.
      const double bound = total * static_cast<double>(w) / static_cast<double>(N);
      while (at < N - 1 && !(prefix[at] > bound)) ++at;
      guide[w] = static_cast<uint32_t>(at);
    }
    // Each batch takes fresh numbers from the same generator, which keeps the batches independent
    // of each other.
    for (int s = 0; s < shots; ++s) {
      const double u = uniform(rng);
      const double target = total * u;
      // With the guide 0, 0, 3, 3 above, u = 0.6 falls in slot 2 and the search starts at entry 3,
      // already the answer. The minimum keeps the slot in range if the quotient rounds up to 1.
      const size_t g = std::min(static_cast<size_t>((target / total) * static_cast<double>(N)), N - 1);
      size_t i = guide[g];
      while (i < N && !(prefix[i] > target)) ++i;
      // Rounding can put the target at or past the last prefix; the last entry with positive
      // probability then takes the draw.
      if (i >= N) i = last_positive;
      if (!(joint[i] > 0)) fail("Sampled an impossible answer");
      words[static_cast<size_t>(s)] |= joint_words[i];
    }
    next = end;
  }
}

// Hands packed shots over to the caller and writes the result text.
std::string finish(const ProgramHeader& h, const Program& p, const RunValues& v, std::vector<uint64_t>& words,
                   const std::string& state, Clock::time_point start) {
  if (h.output == Output::kSamples && h.packed && shot_collector) {
    *shot_collector = std::move(words);
    // A moved-from vector has no specified content, so it is emptied before write_result reads it.
    words.clear();
  }
  return write_result(h, p.lines, p.dynamic, p.has_m, v, words, state, gpu_state().single != 0, start);
}

}  // namespace

std::string run_one(std::string_view text, int threads, int* qubits) {
  const Clock::time_point start = Clock::now();
  size_t body = 0;
  const ProgramHeader h = read_header(text, &body);
  if (qubits) *qubits = h.qubits;
  // Each method that works in parallel sets the part limit itself; a run that uses none reports one
  // thread, never the limit an earlier run left behind.
  run_threads = 1;
  if (h.output == Output::kGrover) return run_grover(h, threads, start);

  // A pure Clifford program asking for samples or z may take the fast path, which reads the raw text.
  CliffordScan scan;
  const bool fast =
      (h.output == Output::kSamples || h.output == Output::kZ) && clifford_prescan(h, text.substr(body), &scan);
  Program p;
  if (fast) p.lines = static_cast<unsigned long>(scan.codes.size());
  else p = read_instructions(h, text.substr(body));

  if (h.output == Output::kNetz) {
    return netz::run_netz(h.qubits, h.shots, h.seed, p.gates, h.netz_question, h.netz_bits, h.netz_open, threads,
                          start, p.lines);
  }
  if (h.output == Output::kReihe) {
    check_series(h, p);
    // Set here because the series engine is not passed the thread count.
    run_threads = threads;
    return sektor_cpu::run(h.qubits, p.gates, h.series_prep, h.series_per_block, h.series_blocks, start, p.lines,
                           h.device);
  }
  if (h.output != Output::kSamples && p.dynamic)
    fail("Dynamic/noisy programs return samples, not a fictitious pure state or expectation");

  const std::vector<std::vector<int>> groups = make_groups(h, p, fast ? &scan : nullptr);
  RunValues v;
  v.groups = static_cast<int>(groups.size());
  for (const auto& g : groups) v.largest_group = std::max(v.largest_group, static_cast<int>(g.size()));
  v.parse_seconds = seconds_since(start);

  Rng rng(h.seed);
  std::vector<uint64_t> words;
  // Groups and table batches OR their bits into these words, so they must start at zero.
  if (h.output == Output::kSamples) words.assign(static_cast<size_t>(h.shots), 0);

  if (fast) {
    CliffordFastResult f = run_clifford_fast(scan, groups, h, rng);
    v.fast_path = true;
    v.used(Method::kStabilizer);
    v.sparse_final = false;
    v.expectation = f.expectation;
    v.operations = f.operations;
    v.simulate_seconds = f.simulate_seconds;
    v.sample_seconds = f.sample_seconds;
    if (groups.size() >= 2) v.group_details = std::move(f.group_details);
    if (h.output == Output::kSamples) words = std::move(f.shots);
    return finish(h, p, v, words, std::string(), start);
  }

  // Tables pay only when there are several to join, hence more than one group of at most 6 qubits,
  // that is at most 64 entries each.
  const bool small_mode = first_use().klein && groups.size() >= 2 && h.output == Output::kSamples && !p.dynamic &&
                          std::count_if(groups.begin(), groups.end(), [](const auto& g) { return g.size() <= 6; }) > 1;

  RunContext ctx{h, p.dynamic, p.has_m, rng, threads, false};
  std::vector<RegisterResult> results;
  std::vector<std::pair<std::vector<int>, std::vector<double>>> tables;
  std::vector<int> local(static_cast<size_t>(h.qubits), -1);
  for (const auto& group : groups) {
    for (size_t i = 0; i < group.size(); ++i) local[static_cast<size_t>(group[i])] = static_cast<int>(i);
    std::vector<Gate> gates;
    for (const Gate& g : p.gates) {
      // These gates are copied without renumbering: make_groups joined the whole register for
      // them, so local and register numbers agree.
      if (g.code() == GateCode::kMark || g.code() == GateCode::kDiffuse || g.cond_bit >= 0) {
        gates.push_back(g);
        continue;
      }
      if (g.wires.empty() || local[static_cast<size_t>(g.wires[0])] < 0) continue;
      Gate c = g;
      for (int& w : c.wires) w = local[static_cast<size_t>(w)];
      gates.push_back(std::move(c));
    }
    // The z mask in group bits: group {3, 5} with register mask 40 (bits 3 and 5) gives 3.
    uint64_t mask = 0;
    for (size_t i = 0; i < group.size(); ++i)
      if ((h.z_mask >> group[i]) & 1) mask |= uint64_t{1} << i;
    // Back to -1, or the next group would also pick up this group's gates, under wrong numbers.
    for (int q : group) local[static_cast<size_t>(q)] = -1;

    // A skipped group changes nothing: without gates its bits stay 0, and without z bits its
    // factor is 1. A lone group always runs, so even an empty program gets a result.
    if (groups.size() >= 2 && (gates.empty() || (h.output == Output::kZ && mask == 0))) continue;
    ctx.table_request = small_mode && group.size() <= 6;
    const uint64_t group_mask = h.output == Output::kZ ? (groups.size() == 1 ? h.z_mask : mask) : 0;
    RegisterResult r = run_group({static_cast<int>(group.size()), gates, group_mask}, ctx);
    ctx.table_request = false;

    const bool tabled = !r.outcome_table.empty();
    if (tabled) tables.emplace_back(group, std::move(r.outcome_table));
    if (h.output == Output::kSamples && !tabled) {
      // The word of a gapless group moves in one shift: group {25, 26, 27} with answer 5 sets bits
      // 25 and 27. Otherwise each bit is placed singly, so answer 2 of group {0, 2} sets bit 2.
      const bool consecutive = group.back() - group.front() + 1 == static_cast<int>(group.size());
      for (size_t s = 0; s < r.shots.size() && s < words.size(); ++s) {
        const uint64_t w = r.shots[s];
        if (consecutive) {
          words[s] |= w << group.front();
        } else {
          for (size_t j = 0; j < group.size(); ++j)
            if ((w >> j) & 1) words[s] |= uint64_t{1} << group[j];
        }
      }
    } else if (h.output == Output::kZ) {
      // Unentangled groups make the expectation of a product of Z the product of the groups' own.
      v.expectation *= r.expectation;
    }
    v.add(r);
    if (groups.size() >= 2) v.group_details.push_back(group_details(group, r));
    // The group's shots are in `words` now: a run of many groups holds one group's at a time, not all.
    std::vector<uint64_t>().swap(r.shots);
    results.push_back(std::move(r));
  }

  if (!tables.empty()) {
    const Clock::time_point t0 = Clock::now();
    sample_tables(tables, h.shots, rng, words, v.norm_error);
    v.sample_seconds += seconds_since(t0);
  }

  // A state output is never cut into groups, so the first result holds the whole state.
  return finish(h, p, v, words, results.empty() ? std::string() : std::move(results.front().state), start);
}

}  // namespace ph
