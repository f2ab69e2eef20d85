/*
 * Holds a quantum state split over two halves of the qubits as a sum of products, branch i of half
 * A times branch i of half B. An operation inside one half is queued on it; a bridge across the
 * halves flushes both queues and then doubles the branches, so k bridges leave 2^k terms. Z values
 * and samples come from Gram matrices of the branches instead of the full state vector. Both read
 * the amplitudes directly with half-local qubit numbers as bit positions, so queues must be
 * flushed and each half's order restored first.
 */
#include "structured/split_sim.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "core/amps.h"
#include "core/kernel.h"
#include "core/run_state.h"
#include "core/workers.h"
#include "structured/split_draw.h"

namespace sp {

namespace {

using ph::cplx;
using ph::Op;
using ph::State;

[[noreturn]] void shape_error() { throw std::invalid_argument("split: bridge shape"); }

// Slots of a per-part reduction over `items`.
size_t slot_count(unsigned long long items) { return static_cast<size_t>(std::max(1, ph::parallel_parts(items))); }

// G[j][k] = sum over x of conj(br_j[x]) br_k[x] (-1)^popcount(x & zmask); each sum split into parts
// whose partial sums are added in part order. G is Hermitian: the lower triangle is the conjugate of
// the upper one, which is what its own sum would give exactly. Polls the cancel byte per tile.
std::vector<cplx> gram(const std::vector<State>& br, uint64_t zmask) {
  const size_t m = br.size();
  std::vector<cplx> g(m * m);
  if (m == 0) return g;
  const unsigned long long total = br[0].size();
  // The same part count sizes the slots and drives the loop, so each part writes only its own row
  // of slots.
  const size_t parts = slot_count(total);
  constexpr unsigned long long kTile = 512;
  for (size_t j = 0; j < m; ++j) {
    ph::poll_cancel();
    const size_t count = m - j;
    std::vector<double> slots(parts * count * 2, 0.0);
    ph::chunks(total, static_cast<int>(parts), [&](int part, unsigned long long b, unsigned long long e) {
      std::vector<double> acc(count * 2, 0.0);
      const cplx* aj = br[j].amps.data;
      for (unsigned long long t = b; t < e; t += kTile) {
        // A cancel ends the parts early; the calling thread raises it after the loop.
        if (ph::cancel_flag.load(std::memory_order_relaxed) != 0) return;
        const unsigned long long te = std::min(t + kTile, e);
        for (size_t k = 0; k < count; ++k) {
          const cplx* ak = br[j + k].amps.data;
          double re = acc[2 * k], im = acc[2 * k + 1];
          for (unsigned long long x = t; x < te; ++x) {
            const double ar = aj[x].real(), ai = aj[x].imag(), br_ = ak[x].real(), bi = ak[x].imag();
            // conj(a) * b written out: the real part is ar*br + ai*bi, the imaginary part ar*bi -
            // ai*br.
            const double tr = ar * br_ + ai * bi, ti = ar * bi - ai * br_;
            // An odd number of masked ones flips the sign: with zmask 101, x = 100 is subtracted
            // and x = 101 is added.
            if (__builtin_popcountll(x & zmask) & 1) {
              re -= tr;
              im -= ti;
            } else {
              re += tr;
              im += ti;
            }
          }
          acc[2 * k] = re;
          acc[2 * k + 1] = im;
        }
      }
      std::copy(acc.begin(), acc.end(), slots.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(part) * count * 2));
    });
    // Must come before the slots are read: a part that stopped on a cancel leaves its slots at
    // zero, and the sums would be silently wrong.
    ph::poll_cancel();
    for (size_t k = 0; k < count; ++k) {
      double re = 0, im = 0;
      for (size_t p = 0; p < parts; ++p) {
        re += slots[(p * count + k) * 2];
        im += slots[(p * count + k) * 2 + 1];
      }
      g[j * m + j + k] = cplx(re, im);
      if (k > 0) g[(j + k) * m + j] = cplx(re, -im);
    }
  }
  return g;
}

// Running sums in index order.
void running(std::vector<double>& v) {
  double s = 0;
  // Each entry is replaced by the sum up to and including itself: {0.2, 0.3, 0.5} becomes {0.2,
  // 0.5, 1.0}.
  for (double& x : v) x = s += x;
}

// The first index whose running sum reaches `target`, at most the last index.
size_t first_reaching(const double* sums, size_t count, double target) {
  // Needs non-decreasing sums and count > 0. With sums {0.2, 0.5, 1.0}, target 0.5 gives index 1;
  // a target rounded just above 1.0 gives 3, which the clamp below brings back to 2.
  const size_t i = static_cast<size_t>(std::lower_bound(sums, sums + count, target) - sums);
  return std::min(i, count - 1);
}

}  // namespace

// Starts as the single branch |0...0>, with amplitude 1 at index 0.
Side::Side(int qubits) : n(qubits), layout(qubits) {
  branches.emplace_back(qubits);
  branches.back().materialize();
  branches.back().amps.data[0] = 1.0;
}

// Applies the queue to all branches in one run. They share one layout, so a reordering of
// positions has to reach every branch alike.
void Side::flush(std::optional<uint64_t> progress_from) {
  if (pending.empty()) return;
  std::vector<State*> states;
  states.reserve(branches.size());
  for (State& s : branches) states.push_back(&s);
  std::vector<uint8_t> done(pending.size(), 0);
  ph::RunCounts counts;
  const int low_bits = n <= 16 ? n : 13;
  try {
    ph::processor_run(states, pending, done, layout, low_bits,
                      [](const std::vector<Op>&) { throw std::logic_error("split: dynamic op"); }, counts, progress_from);
  } catch (...) {
    // The counts gathered so far are kept even when the run fails; the queue is not cleared on
    // this path.
    runs += counts.runs;
    permutations += counts.permutations;
    throw;
  }
  runs += counts.runs;
  permutations += counts.permutations;
  for (State& s : branches) ph::give(std::move(s.scratch));
  pending.clear();
}

// Appends a copy of each branch, so that branch i and branch m + i are equal afterwards. Sim::step
// relies on this pairing.
void Side::duplicate() {
  const size_t m = branches.size();
  branches.reserve(2 * m);
  for (size_t i = 0; i < m; ++i) {
    ph::poll_cancel();
    State copy(n);
    copy.amps = ph::take(copy.size(), false);
    const cplx* from = branches[i].amps.data;
    cplx* to = copy.amps.data;
    ph::parallel(copy.size(), [from, to](unsigned long long b, unsigned long long e) {
      std::memcpy(static_cast<void*>(to + b), from + b, (e - b) * sizeof(cplx));
    });
    branches.push_back(std::move(copy));
  }
}

// Keeps the amplitudes of branch i where qubit q has value v and zeroes the rest, without
// renormalising: the norm lost here belongs to the partner branch.
void Side::project(uint64_t i, int q, int v) {
  const int b = layout.position_of[static_cast<size_t>(q)];
  const unsigned long long low = (1ULL << b) - 1, off = static_cast<unsigned long long>(1 - v) << b;
  cplx* a = branches.at(static_cast<size_t>(i)).amps.data;
  ph::parallel(branches[static_cast<size_t>(i)].size() / 2, [=](unsigned long long s, unsigned long long e) {
    // Spreads p around a gap at bit b and fills the gap with the value to erase. For b = 1, v = 0,
    // p = 5 (101): the gap gives 1001, off sets bit 1, and index 11 is cleared.
    for (unsigned long long p = s; p < e; ++p) a[((p & ~low) << 1) | (p & low) | off] = 0.0;
  });
}

// Acts at once on one branch, whereas queued operations reach all of them. The qubit is translated
// to its current position because the layout may have moved it.
void Side::apply_single(uint64_t i, int q, const std::array<cplx, 4>& m) {
  Op op;
  op.kind = ph::kMatrix;
  op.target = layout.position_of[static_cast<size_t>(q)];
  op.matrix = m;
  cplx* a = branches.at(static_cast<size_t>(i)).amps.data;
  ph::parallel(branches[static_cast<size_t>(i)].size() / 2,
               [a, &op](unsigned long long s, unsigned long long e) { ph::kernel(a, op, s, e); });
}

void Side::restore_order() {
  // The single swaps that put each qubit home, made in one pass. State::swap_bits gives the new index m
  // the amplitude at m with its pairs exchanged in list order, which is the effect of separate passes
  // in the reverse order: the list is reversed.
  std::vector<std::pair<int, int>> swaps;
  for (int i = 0; i < n; ++i) {
    if (layout.qubit_at[static_cast<size_t>(i)] == i) continue;
    // Positions below i are already home, so p > i and later swaps never disturb them. For
    // qubit_at {2, 0, 1} the swaps are (0,1), then (1,2).
    const int p = layout.position_of[static_cast<size_t>(i)];
    swaps.emplace_back(i, p);
    layout.swap_positions(i, p);
  }
  std::reverse(swaps.begin(), swaps.end());
  for (State& s : branches) {
    s.swap_bits(swaps);
    ph::give(std::move(s.scratch));
  }
}

Sim::Sim(const Plan& plan, int n, ph::Rng& generator)
    : size_a(plan.size_a), size_b(plan.size_b), local(static_cast<size_t>(n)), side(plan.side), half_a(plan.size_a),
      half_b(plan.size_b), rng(generator) {
  int counts[2] = {0, 0};
  // A qubit's local number is its rank within its half: side {0, 1, 0, 1} gives local {0, 0, 1,
  // 1}.
  for (int q = 0; q < n; ++q) local[static_cast<size_t>(q)] = counts[side[static_cast<size_t>(q)] ? 1 : 0]++;
}

// Rewrites an operation from global to half-local qubit numbers. All its qubits must lie in one
// half, since equal local numbers occur in both.
Op Sim::localize(const Op& op) const {
  Op t = op;
  auto renumber = [&](uint64_t mask) {
    uint64_t out = 0;
    for (; mask; mask &= mask - 1) out |= ph::bit(local[static_cast<size_t>(__builtin_ctzll(mask))]);
    return out;
  };
  // A phase names its qubits only in the mask; its target field is unused and stays a valid position.
  t.target = op.kind == ph::kPhase ? 0 : local[static_cast<size_t>(op.target)];
  if (op.kind == ph::kSwap) t.second = local[static_cast<size_t>(op.second)];
  if (op.kind == ph::kControlled || op.kind == ph::kMultiX || op.kind == ph::kPhase) t.mask = renumber(op.mask);
  return t;
}

void Sim::step(const Op& op) {
  const int n = static_cast<int>(side.size());
  const uint64_t wires = ph::qubit_mask(op, n) & ph::low_mask(n);
  bool in_a = false, in_b = false;
  for (uint64_t m = wires; m; m &= m - 1) (side[static_cast<size_t>(__builtin_ctzll(m))] ? in_b : in_a) = true;
  // An operation touching no qubit leaves both flags false, so it is not queued and ends in the
  // shape error below.
  if (in_a != in_b && op.kind <= ph::kSwap) {
    (in_a ? half_a : half_b).pending.push_back(localize(op));
    return;
  }
  // A bridge: a CX with one control, or a phase on two qubits, its wires in different halves.
  const uint64_t mask = op.mask & ph::low_mask(n);
  int ctl = -1, tgt = -1;
  if (op.kind == ph::kMultiX && __builtin_popcountll(mask) == 1 && op.target >= 0 && op.target < n) {
    ctl = __builtin_ctzll(mask);
    tgt = op.target;
  } else if (op.kind == ph::kPhase && __builtin_popcountll(mask) == 2) {
    // A two-qubit phase is symmetric, so either qubit may act as control; the lower one is taken.
    // Mask 100100 gives ctl 2 and tgt 5.
    ctl = __builtin_ctzll(mask);
    tgt = 63 - __builtin_clzll(mask);
  }
  // Comparing the masks also refuses an operation whose mask has bits at n or above.
  if (ctl < 0 || op.mask != mask || side[static_cast<size_t>(ctl)] == side[static_cast<size_t>(tgt)]) shape_error();
  // Queued operations precede the bridge and must act before the branches are projected, which
  // happens immediately.
  flush();
  ++bridges;
  const uint64_t m = half_a.branches.size();
  half_a.duplicate();
  half_b.duplicate();
  const std::array<cplx, 4> x = op.kind == ph::kMultiX ? std::array<cplx, 4>{0.0, 1.0, 1.0, 0.0}
                                                       : std::array<cplx, 4>{1.0, 0.0, 0.0, op.phase};
  Side& h = half(ctl);
  Side& other = half(tgt);
  const int lc = local[static_cast<size_t>(ctl)], lt = local[static_cast<size_t>(tgt)];
  // Uses CU = P0 ⊗ I + P1 ⊗ U: branches 0..m-1 take the control = 0 term, branches m..2m-1 the
  // control = 1 term with U on the target's half.
  for (uint64_t i = 0; i < m; ++i) {
    ph::poll_cancel();
    h.project(i, lc, 0);
    h.project(m + i, lc, 1);
    other.apply_single(m + i, lt, x);
  }
  ph::progress_done.store(++applied);
}

void Sim::flush() {
  // Read before the flush, which empties the queue. The first half's count is added before the
  // second flush, so its progress continues from there.
  const uint64_t queued_a = half_a.pending.size();
  half_a.flush(applied);
  applied += queued_a;
  const uint64_t queued_b = half_b.pending.size();
  half_b.flush(applied);
  applied += queued_b;
  ph::progress_done.store(applied);
}

// The expectation of Z on the masked qubits is the sum over i, j of GA[i][j] * GB[i][j], because
// the sign factorises over the halves. Mask 0 gives the squared norm.
double Sim::z(uint64_t mask) {
  uint64_t za = 0, zb = 0;
  for (size_t q = 0; q < side.size(); ++q)
    if (mask >> q & 1) (side[q] ? zb : za) |= ph::bit(local[q]);
  const std::vector<cplx> ga = gram(half_a.branches, za), gb = gram(half_b.branches, zb);
  cplx sum(0.0, 0.0);
  for (size_t i = 0; i < ga.size(); ++i) sum += ga[i] * gb[i];
  // The negated comparison also catches NaN, which a plain >= test would let through.
  if (!(std::fabs(sum.imag()) < 1e-9)) throw std::invalid_argument("split: Z value not real");
  return sum.real();
}

// Draws x for half A from its marginal, then y for half B given x, and merges both into words with
// global qubit order.
std::vector<uint64_t> Sim::sample(int shots, int n) {
  const std::vector<State>& as = half_a.branches;
  const std::vector<State>& bs = half_b.branches;
  const size_t m = as.size();
  const unsigned long long na = 1ULL << size_a, nb = 1ULL << size_b;

  // Marginal of half A: P(x) = Re a(x)^† G a(x) with G the Gram matrix of half B.
  const std::vector<cplx> g = gram(bs, 0);
  std::vector<double> marginal(na);
  ph::parallel(na, [&](unsigned long long b, unsigned long long e) {
    std::vector<cplx> a(m);
    for (unsigned long long x = b; x < e; ++x) {
      // A cancel ends the parts early; the calling thread raises it after the loop.
      if ((x & 1023) == 0 && ph::cancel_flag.load(std::memory_order_relaxed) != 0) return;
      for (size_t i = 0; i < m; ++i) a[i] = as[i].amps.data[x];
      double p = 0;
      for (size_t i = 0; i < m; ++i) {
        cplx t(0.0, 0.0);
        for (size_t j = 0; j < m; ++j) t += g[i * m + j] * a[j];
        p += a[i].real() * t.real() + a[i].imag() * t.imag();
      }
      // Rounding can push a vanishing probability slightly below zero, which would break the
      // non-decreasing sums the binary search needs.
      marginal[x] = std::max(0.0, p);
    }
  });
  ph::poll_cancel();
  running(marginal);
  const double total = marginal.back();
  if (!(total > 0)) throw std::invalid_argument("split: empty marginal");

  std::vector<uint64_t> xs(static_cast<size_t>(std::max(shots, 0)));
  for (uint64_t& x : xs) x = first_reaching(marginal.data(), marginal.size(), unit_draw(rng) * total);
  // Swapping with an empty vector releases the memory before the running sums of half B are
  // allocated; clear() would keep the capacity.
  std::vector<double>().swap(marginal);
  // Sorting puts equal x next to each other, so the weights for an x are computed once for all its
  // shots.
  std::sort(xs.begin(), xs.end());

  // Running sums of every branch of half B and their norms.
  std::vector<double> sums(m * nb);
  std::vector<double> norms(m);
  for (size_t i = 0; i < m; ++i) {
    const cplx* b = bs[i].amps.data;
    double* r = sums.data() + i * nb;
    double s = 0;
    for (unsigned long long y = 0; y < nb; ++y) r[y] = s += std::norm(b[y]);
    norms[i] = s;
  }

  std::vector<int> qubits_a, qubits_b;
  for (int q = 0; q < n; ++q) (side[static_cast<size_t>(q)] ? qubits_b : qubits_a).push_back(q);
  auto word = [&](uint64_t x, uint64_t y) {
    uint64_t w = 0;
    // Both lists are ascending, so entry l is the qubit with local number l. With side {0, 1, 0,
    // 1}, x = 10 and y = 01 set qubits 2 and 1, giving 0110.
    for (size_t l = 0; l < qubits_a.size(); ++l)
      if (x >> l & 1) w |= ph::bit(qubits_a[l]);
    for (size_t l = 0; l < qubits_b.size(); ++l)
      if (y >> l & 1) w |= ph::bit(qubits_b[l]);
    return w;
  };

  std::vector<uint64_t> words;
  words.reserve(xs.size());
  std::vector<cplx> a(m);
  std::vector<double> weights(m), cumulative(m), exact;
  for (size_t first = 0; first < xs.size();) {
    ph::poll_cancel();
    const uint64_t x = xs[first];
    size_t last = first;
    while (last < xs.size() && xs[last] == x) ++last;
    size_t left = last - first;
    first = last;
    double w_total = 0;
    for (size_t i = 0; i < m; ++i) {
      a[i] = as[i].amps.data[x];
      weights[i] = std::abs(a[i]) * std::sqrt(norms[i]);
      cumulative[i] = w_total += weights[i];
    }
    if (w_total > 0) {
      // Rejection sampling: branch by weight, y from that branch, accepted with |psi|^2 / (W^2 q).
      for (uint64_t budget = 64 * m + 256; left > 0 && budget > 0; --budget) {
        if ((budget & 255) == 0) ph::poll_cancel();
        const size_t i = first_reaching(cumulative.data(), m, unit_draw(rng) * w_total);
        const uint64_t y = first_reaching(sums.data() + i * nb, nb, unit_draw(rng) * norms[i]);
        cplx psi(0.0, 0.0);
        double q = 0;
        for (size_t k = 0; k < m; ++k) {
          const cplx b = bs[k].amps.data[y];
          psi += a[k] * b;
          // q is the probability of proposing y over all branches. A positive weight implies a
          // positive norm, so the division is defined.
          if (weights[k] > 0) q += weights[k] / w_total * std::norm(b) / norms[k];
        }
        const double u = unit_draw(rng);
        // By Cauchy-Schwarz |psi|^2 <= W^2 q, so the acceptance ratio never exceeds 1 beyond
        // rounding. Two branches with equal terms r give 4r^2 against 4r^2 and pass; opposite
        // signs give 0 and fail.
        if (weights[i] > 0 && q * w_total * w_total * u < std::norm(psi)) {
          words.push_back(word(x, y));
          --left;
        }
      }
    }
    if (left == 0) continue;
    // Exact conditional of half B given x.
    exact.assign(nb, 0.0);
    ph::parallel(nb, [&](unsigned long long b, unsigned long long e) {
      for (unsigned long long y = b; y < e; ++y) {
        if ((y & 1023) == 0 && ph::cancel_flag.load(std::memory_order_relaxed) != 0) return;
        cplx psi(0.0, 0.0);
        for (size_t k = 0; k < m; ++k) psi += a[k] * bs[k].amps.data[y];
        exact[y] = std::norm(psi);
      }
    });
    // Raised before the sum is checked, as a cancelled loop leaves zeros that could be mistaken
    // for an empty conditional.
    ph::poll_cancel();
    running(exact);
    const double t = exact.back();
    if (!(t > 0)) throw std::invalid_argument("split: empty conditional");
    for (; left > 0; --left) words.push_back(word(x, first_reaching(exact.data(), nb, unit_draw(rng) * t)));
  }

  // The words come grouped by x: shuffle them.
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    // Picks uniformly among the words not yet placed: with 3 words, first from 3, then from 2.
    // Without this, the order of the shots would reveal the sorted x.
    const size_t j = static_cast<size_t>(uniform_below(words.size() - i, rng));
    if (j != 0) std::swap(words[i], words[i + j]);
  }
  return words;
}

}  // namespace sp
