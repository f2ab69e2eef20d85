/*
 * Samples a frame schedule by a depth-first walk over its operations, or fills in the exact
 * distribution of its outcomes. sample_sched starts dfs with a single amplitude and an empty
 * frame; dfs carries the vector, the Pauli frame and the undecided random bits along, recurses
 * where a bit or a vector measurement has to be decided, and ends each finished branch in leaf.
 * Branches share the generator, the vector pool and the output list, so reordering the recursion
 * changes the shots a seed gives. tree_cost replays the same frame updates without amplitudes to
 * estimate the work.
 */
#include "stabilizer/frame_tree.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>
#include <stdexcept>
#include <utility>

#include "core/run_state.h"

namespace rf {

namespace {

uint64_t bit(int q) { return uint64_t{1} << q; }

// Exchanges the x and z bits of qubit q (conjugation by H, phases aside).
void swap_xz(ps::Pauli& g, int q) {
  const uint64_t b = bit(q);
  if (((g.x & b) != 0) != ((g.z & b) != 0)) {
    g.x ^= b;
    g.z ^= b;
  }
}

// Frame-only action of a schedule operation on one Pauli (kinds fcx, fcz, fs, wsdg, wh, wpar).
void frame_gate(ps::Pauli& g, const SOp& op) {
  switch (op.kind) {
    case kFcx:
      if (g.x & bit(op.qubit)) g.x ^= bit(op.qubit2);
      if (g.z & bit(op.qubit2)) g.z ^= bit(op.qubit);
      break;
    case kFcz:
      if (g.x & bit(op.qubit)) g.z ^= bit(op.qubit2);
      if (g.x & bit(op.qubit2)) g.z ^= bit(op.qubit);
      break;
    case kFs:
    case kWsdg:
      if (g.x & bit(op.qubit)) g.z ^= bit(op.qubit);
      break;
    case kWh: swap_xz(g, op.qubit); break;
    case kWpar:
      for (uint64_t m = op.qmask; m; m &= m - 1) {
        // Isolates the lowest set bit of m. The target qubit must lie outside qmask, or the z
        // update would alter the bit the next pass tests.
        const uint64_t e = m & (~m + 1);
        if (g.x & e) g.x ^= bit(op.qubit);
        if (g.z & bit(op.qubit)) g.z ^= e;
      }
      break;
    default: break;
  }
}

int anti(const ps::Pauli& a, uint64_t px, uint64_t pz) {
  return (std::popcount(a.x & pz) + std::popcount(a.z & px)) & 1;
}

}  // namespace

void SchedRun::each(ps::Pauli& tracked, std::vector<FGen>& open, const SOp& op) {
  tracked = conj_cq(tracked, op.qubit, op.qpauli);
  for (FGen& g : open) g.p = conj_cq(g.p, op.qubit, op.qpauli);
}

uint64_t SchedRun::shot_word(uint64_t outcomes) const {
  uint64_t word = 0;
  // Decoding is linear: records 0b101 give decode[0] XOR decode[2].
  for (; outcomes; outcomes &= outcomes - 1) word ^= sched.decode[std::countr_zero(outcomes)];
  return word;
}

void SchedRun::leaf(const std::vector<FGen>& open, long shots, double weight, uint64_t outcomes) {
  const size_t m = open.size();
  if (exact) {
    if (m > 29) throw std::invalid_argument("Frame: too many open bits");
    const uint64_t terms = uint64_t{1} << m;
    const double share = weight / static_cast<double>(terms);
    // Bits still open are independent and uniform, so each subset w gets an equal share: weight
    // 0.5 with two open bits adds 0.125 four times, possibly to the same word.
    for (uint64_t w = 0; w < terms; ++w) {
      uint64_t r = outcomes;
      for (uint64_t rest = w; rest; rest &= rest - 1) r ^= open[std::countr_zero(rest)].flips;
      (*exact)[shot_word(r)] += share;
    }
    return;
  }
  ph::progress_done.fetch_add(static_cast<uint64_t>(shots), std::memory_order_relaxed);
  for (long s = 0; s < shots; ++s) {
    // One draw serves 64 open bits, and a fresh one follows bit 63 even when m is exactly 64;
    // changing that shifts the random stream for later shots.
    uint64_t draw = engine();
    uint64_t r = outcomes;
    for (size_t j = 0; j < m; ++j) {
      if ((draw >> (j % 64)) & 1) r ^= open[j].flips;
      if (j % 64 == 63) draw = engine();
    }
    out.push_back(shot_word(r));
  }
}

// f is the frame with all open bits taken as 0; a bit that turns out 1 multiplies its Pauli into f
// and XORs its flips into outcomes. Frame gates must therefore act on f and on each open Pauli
// alike.
void SchedRun::dfs(size_t op, Vec vec, ps::Pauli f, std::vector<FGen> open, long shots, double weight,
                   uint64_t outcomes) {
  ph::poll_cancel();
  const std::vector<SOp>& ops = sched.ops;
  for (; op < ops.size(); ++op) {
    const SOp& o = ops[op];
    const int sign = (o.phase >> 1) & 1;
    switch (o.kind) {
      case kRot:
      case kAct: {
        size_t g = 0;
        while (g < open.size() && !anti(open[g].p, o.qx, o.qz)) ++g;
        if (g < open.size()) {
          // An undecided random bit that anticommutes with the rotation: decide it here.
          const FGen gen = open[g];
          open.erase(open.begin() + static_cast<long>(g));
          ps::Pauli fb{f.x ^ gen.p.x, f.z ^ gen.p.z, f.phase};
          long k;
          double wa = weight, wb = weight;
          if (exact) {
            k = shots;
            wa = wb = weight / 2;
          } else {
            // Shots fall on either value with probability one half; a side that draws none is not
            // walked.
            k = std::binomial_distribution<long>(shots, 0.5)(engine);
          }
          const bool run_a = exact || k > 0, run_b = exact || shots - k > 0;
          if (run_a && run_b) {
            // Both calls pass op, not op + 1: the rotation is still to be applied, and further
            // anticommuting bits are decided in turn, with the list one shorter each time. The
            // first call needs copies because the second consumes vec and open.
            dfs(op, pool.copy(vec), f, open, k, wa, outcomes);
            dfs(op, std::move(vec), fb, std::move(open), exact ? shots : shots - k, wb, outcomes ^ gen.flips);
          } else if (run_a) {
            dfs(op, std::move(vec), f, std::move(open), k, wa, outcomes);
          } else {
            dfs(op, std::move(vec), fb, std::move(open), shots - k, wb, outcomes ^ gen.flips);
          }
          return;
        }
        // Moving an anticommuting frame past the rotation reverses its angle. By now the remaining
        // open bits commute with it, so one sign holds for all shots of the branch.
        const double angle = anti(f, o.qx, o.qz) ? -o.angle : o.angle;
        if (o.kind == kAct) pool.reserve(vec, 2 * vec.size());
        apply_op(vec, o.kind == kAct, angle, o.vx, o.vz, o.phase);
        break;
      }
      case kMr: {
        // The outcome is the frame's parity against the measured Pauli XOR the sign, so two 1s
        // cancel to 0. These tests must use the frame as it stands before the swap below.
        outcomes ^= uint64_t(anti(f, o.qx, o.qz) ^ sign) << o.rec;
        for (FGen& g : open)
          if (anti(g.p, o.qx, o.qz)) g.flips ^= bit(o.rec);
        swap_xz(f, o.qubit);
        for (FGen& g : open) swap_xz(g.p, o.qubit);
        // The random result is not drawn here but becomes a new open bit: as a 1 it flips record
        // rec and puts an X on the qubit. It is added after the loop so that it is not swapped
        // itself.
        open.push_back(FGen{ps::Pauli{bit(o.qubit), 0, 0}, bit(o.rec)});
        break;
      }
      case kMf:
        outcomes ^= uint64_t(anti(f, o.qx, o.qz) ^ sign) << o.rec;
        for (FGen& g : open)
          if (anti(g.p, o.qx, o.qz)) g.flips ^= bit(o.rec);
        break;
      case kWcq:
        apply_cq(vec, o.vbit, o.vpauli);
        each(f, open, o);
        break;
      case kFcq: each(f, open, o); break;
      case kWsdg:
        apply_one(vec, "SDG", o.vbit);
        frame_gate(f, o);
        for (FGen& g : open) frame_gate(g.p, o);
        break;
      case kWh:
        apply_one(vec, "H", o.vbit);
        frame_gate(f, o);
        for (FGen& g : open) frame_gate(g.p, o);
        break;
      case kWpar:
        apply_parity(vec, o.vbit, o.vmask);
        frame_gate(f, o);
        for (FGen& g : open) frame_gate(g.p, o);
        break;
      case kFcx:
      case kFcz:
      case kFs:
        frame_gate(f, o);
        for (FGen& g : open) frame_gate(g.p, o);
        break;
      case kMa: {
        outcomes ^= uint64_t(anti(f, o.qx, o.qz) ^ sign) << o.rec;
        for (FGen& g : open)
          if (anti(g.p, o.qx, o.qz)) g.flips ^= bit(o.rec);
        const uint64_t half = vec.size() / 2;
        Vec h0 = pool.take(half), h1 = pool.take(half);
        h0.resize(half);
        h1.resize(half);
        double p0 = 0, p1 = 0;
        for (uint64_t i = 0; i < half; ++i) {
          h0[i] = vec[ins(i, o.vbit, 0)];
          h1[i] = vec[ins(i, o.vbit, 1)];
          p0 += std::norm(h0[i]);
          p1 += std::norm(h1[i]);
        }
        pool.give(std::move(vec));
        long k;
        // In exact mode the weights carry the split, not k. Otherwise a half of zero weight gets
        // no shots and no draw is made; p0 = 0.75 and p1 = 0.25 give a binomial with probability
        // 0.75.
        if (exact) k = 0;
        else if (p1 <= 0) k = shots;
        else if (p0 <= 0) k = 0;
        else k = std::binomial_distribution<long>(shots, p0 / (p0 + p1))(engine);
        const bool run0 = exact ? p0 > 0 : (k > 0 && p0 > 0);
        const bool run1 = exact ? p1 > 0 : (shots - k > 0 && p1 > 0);
        if (run0) {
          const double scale = 1 / std::sqrt(p0);
          for (Amp& a : h0) a *= scale;
          if (run1) dfs(op + 1, std::move(h0), f, open, k, weight * p0 / (p0 + p1), outcomes);
          else dfs(op + 1, std::move(h0), f, std::move(open), k, weight * p0 / (p0 + p1), outcomes);
        } else {
          pool.give(std::move(h0));
        }
        if (run1) {
          const double scale = 1 / std::sqrt(p1);
          for (Amp& a : h1) a *= scale;
          ps::Pauli f1 = f;
          // h1 no longer holds the measured bit, so the result 1 is kept as an X in the frame,
          // where later parity tests see it, and as a flip of record rec.
          f1.x ^= bit(o.qubit);
          dfs(op + 1, std::move(h1), f1, std::move(open), shots - k, weight * p1 / (p0 + p1), outcomes ^ bit(o.rec));
        } else {
          pool.give(std::move(h1));
        }
        return;
      }
      default: break;
    }
  }
  pool.give(std::move(vec));
  leaf(open, shots, weight, outcomes);
}

double tree_cost(const Sched& sched) {
  const double shots = std::max(sched.shots, 1.0);
  double branches = 1;  // live branches, at most one per shot
  double cost = 0;
  int active = 0;
  std::vector<ps::Pauli> open;  // the open bits' Paulis: the same in every branch at the same operation
  ps::Pauli tracked{};
  auto split = [&] {
    cost += branches * (std::ldexp(1.0, active) + static_cast<double>(open.size()));  // the copies
    // With 3 shots the count runs 1, 2, 3, 3, since a branch without shots is not walked.
    branches = std::min(2 * branches, shots);
  };
  for (const SOp& o : sched.ops) {
    cost += branches * static_cast<double>(open.size() + 1);  // the frame words of every branch
    switch (o.kind) {
      case kRot:
      case kAct:
        for (size_t g = 0; g < open.size();) {
          if (anti(open[g], o.qx, o.qz)) {
            open.erase(open.begin() + static_cast<long>(g));
            split();
          } else {
            ++g;
          }
        }
        if (o.kind == kAct) ++active;
        cost += branches * std::ldexp(1.0, active);
        break;
      case kMr:
        for (ps::Pauli& g : open) swap_xz(g, o.qubit);
        open.push_back(ps::Pauli{bit(o.qubit), 0, 0});
        break;
      case kWcq:
      case kFcq: {
        std::vector<FGen> gens;
        for (const ps::Pauli& g : open) gens.push_back(FGen{g, 0});
        SchedRun::each(tracked, gens, o);
        for (size_t g = 0; g < open.size(); ++g) open[g] = gens[g].p;
        if (o.kind == kWcq) cost += branches * std::ldexp(1.0, active);
        break;
      }
      case kWsdg:
      case kWh:
      case kWpar:
        for (ps::Pauli& g : open) frame_gate(g, o);
        cost += branches * std::ldexp(1.0, active);
        break;
      case kFcx:
      case kFcz:
      case kFs:
        for (ps::Pauli& g : open) frame_gate(g, o);
        break;
      case kMa:
        // Counted at the full size before active drops; the split then charges copies of half the
        // size: 8 amplitudes, then 4, for active = 3.
        cost += branches * std::ldexp(1.0, active);  // the two halves, their weights and scaling
        if (active > 0) --active;
        split();
        break;
      default: break;
    }
  }
  return cost + shots * static_cast<double>(open.size() + 1);
}

std::vector<uint64_t> sample_sched(const Sched& sched, int shots, ph::Rng& engine, std::vector<double>* exact) {
  if (exact) {
    if (sched.n > 20) throw std::invalid_argument("Frame: exact distribution only up to 20 qubits");
    exact->assign(size_t{1} << sched.n, 0.0);
  }
  SchedRun run{sched, engine, exact, {}, {}};
  if (!exact) run.out.reserve(static_cast<size_t>(shots));
  Vec start = run.pool.take(1);
  start.push_back(Amp(1, 0));
  run.dfs(0, std::move(start), ps::Pauli{}, {}, shots, 1.0, 0);
  if (exact) return {};
  if (run.out.size() != static_cast<size_t>(shots)) throw std::invalid_argument("Frame: shot count");
  std::vector<uint64_t>& out = run.out;
  // Leaves append their shots branch by branch, so neighbours are correlated; this Fisher-Yates
  // pass puts them in random order, swapping position k with a uniform pick from k to the end.
  for (long k = 0; k + 1 < shots; ++k) {
    const long j = std::uniform_int_distribution<long>(0, shots - 1 - k)(engine);
    if (j != 0) std::swap(out[k], out[k + j]);
  }
  return std::move(run.out);
}

}  // namespace rf
