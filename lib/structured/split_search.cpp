// The search for a split cut: a weighted graph of qubit pairs, six strategies in a fixed order sharing
// one record of the best cut, and the optional search line on standard error.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>

#include "core/qubit_sets.h"
#include "structured/split.h"
#include "structured/split_draw.h"

namespace sp {

namespace {

using ph::Op;
using cplx = std::complex<double>;

// One such edge in a cut pushes its weight above any bridge limit below 2^20, so consider()
// rejects the cut without a separate test.
constexpr int64_t kMarked = int64_t{1} << 20;  // weight of a pair that no bridge may cut
// The enumeration is limited by visited nodes and not by time, so its result does not depend on
// the machine's speed.
constexpr long kNodeBudget = 1000000;

struct Edge {
  int to;
  int64_t weight;
};

// The wires of an operation below n, ascending.
std::vector<int> wires_of(const Op& op, int n) {
  // Collecting the wires as bits removes duplicates and yields them in ascending order; it needs n
  // of at most 64.
  uint64_t m = 0;
  auto add = [&](int q) {
    if (q >= 0 && q < n) m |= uint64_t{1} << q;
  };
  switch (op.kind) {
    case ph::kMatrix:
    case ph::kMeasure:
    case ph::kReset:
    case ph::kBitFlip:
    case ph::kPhaseFlip:
    case ph::kDamp: add(op.target); break;
    case ph::kControlled:
    case ph::kMultiX:
      m = op.mask & ph::low_mask(n);
      add(op.target);
      break;
    case ph::kPhase: m = op.mask & ph::low_mask(n); break;
    case ph::kSwap:
    case ph::kPair:
      add(op.target);
      add(op.second);
      break;
    // An operation of any other kind counts as touching all n wires, so build_graph marks every
    // pair and no cut can pass through it.
    default: m = ph::low_mask(n);
  }
  std::vector<int> w;
  for (; m; m &= m - 1) w.push_back(__builtin_ctzll(m));
  return w;
}

// Both halves hold 2^k and 2^(n-k) amplitudes per branch, and each bridge doubles the branches.
// For n = 34, k = 17 and w = 1 that is (131072 + 131072) * 2 = 524288. The cap keeps the exponent
// within int; such a weight gives infinity, which beats no record.
double amplitudes(int k, int n, int64_t w) {
  return (std::ldexp(1.0, k) + std::ldexp(1.0, n - k)) * std::ldexp(1.0, static_cast<int>(std::min<int64_t>(w, 1 << 20)));
}

// Holds the pair graph and the record of the best cut, which the strategies share. build_graph
// must succeed before run_all; cuts enter the record through consider(), or directly from
// single_moves(). In a side vector 0 is half A and 1 is half B, and k is the size of half A.
class Search {
 public:
  // Half A may have lo_ to hi_ qubits, so that both halves are non-empty and neither exceeds
  // `half`: n = 34 and half = 20 give 14 to 20. For n = 1 the range is empty (1 to 0) and nothing
  // is accepted. The starting weight and balance are worse than those of any admissible cut.
  Search(int n, int half, int bridges, Plan& plan)
      : n_(n), bridges_(bridges), plan_(plan), lo_(std::max(1, n - half)), hi_(std::min(n - 1, half)),
        best_weight_(static_cast<int64_t>(bridges) + 1), best_balance_(n), counts_(static_cast<size_t>(n) * n, 0),
        marked_(static_cast<size_t>(n) * n, 0), adj_(static_cast<size_t>(n)) {}

  // False when an operation is conditioned.
  bool build_graph(const std::vector<Op>& ops) {
    for (const Op& op : ops) {
      if (op.cond_bit >= 0) return false;
      const std::vector<int> w = wires_of(op, n_);
      if (w.size() < 2) continue;
      // Only these operations can become a bridge. Each one adds 1 to its pair, so two CX on the
      // same pair cost two bridges when it is cut.
      if (w.size() == 2 && (op.kind == ph::kMultiX || op.kind == ph::kPhase)) {
        ++counts_[index(w[0], w[1])];
        continue;
      }
      // Everything else on two or more wires must stay within one half, so all its pairs are
      // marked. A MultiX on three wires marks three pairs.
      for (size_t i = 0; i < w.size(); ++i)
        for (size_t j = i + 1; j < w.size(); ++j) marked_[index(w[i], w[j])] = 1;
    }
    // A pair gets a single edge: the marked weight replaces the count when both apply, and the
    // second loop adds the pairs that are only marked.
    for (int a = 0; a < n_; ++a)
      for (int b = a + 1; b < n_; ++b)
        if (counts_[index(a, b)] > 0) add_edge(a, b, marked_[index(a, b)] ? kMarked : counts_[index(a, b)]);
    for (int a = 0; a < n_; ++a)
      for (int b = a + 1; b < n_; ++b)
        if (marked_[index(a, b)] && counts_[index(a, b)] == 0) add_edge(a, b, kMarked);
    return true;
  }

  // The order matters. Kernighan-Lin also refines the cut recorded so far, single moves need a
  // recorded cut to start from, and the enumeration prunes more the lower the recorded cost
  // already is. name_ is set before each strategy because record() copies it.
  void run_all() {
    name_ = "gierig";
    greedy();
    name_ = "spektral";
    spectral();
    name_ = "reihenfolge";
    std::vector<int> order(static_cast<size_t>(n_));
    std::iota(order.begin(), order.end(), 0);
    sweep(order);
    name_ = "kernighan-lin";
    kernighan_lin();
    name_ = "verschieben";
    if (found_) single_moves();
    name_ = "aufzaehlung";
    enumerate();
  }

  bool found() const { return found_; }
  double best_cost() const { return found_ ? best_cost_ : 0.0; }
  const std::string& strategy() const { return strategy_; }
  size_t candidate_count() const { return candidates_.size(); }
  long budget() const { return budget_; }

 private:
  size_t index(int a, int b) const { return static_cast<size_t>(a) * static_cast<size_t>(n_) + static_cast<size_t>(b); }

  void add_edge(int a, int b, int64_t weight) {
    adj_[static_cast<size_t>(a)].push_back({b, weight});
    adj_[static_cast<size_t>(b)].push_back({a, weight});
  }

  // Each edge is stored at both ends; the test e.to > p counts it once.
  int64_t cut_weight(const std::vector<uint8_t>& side) const {
    int64_t w = 0;
    for (int p = 0; p < n_; ++p)
      for (const Edge& e : adj_[static_cast<size_t>(p)])
        if (e.to > p && side[static_cast<size_t>(p)] != side[static_cast<size_t>(e.to)]) w += e.weight;
    return w;
  }

  // The acceptance test; records the cut when it beats the record.
  void consider(const std::vector<uint8_t>& side, int k, int64_t w) {
    if (k < lo_ || k > hi_ || w > bridges_) return;
    const double cost = amplitudes(k, n_, w);
    const int balance = std::abs(2 * k - n_);
    // With n = 34, halves 17+17 over one bridge (524288) beat 18+16 over one bridge (655360). A
    // cut equal in all three figures does not replace the record, so the earlier strategy keeps
    // the credit.
    const bool better = cost < best_cost_ ||
                        (cost == best_cost_ && (w < best_weight_ || (w == best_weight_ && balance < best_balance_)));
    if (better) record(side, k, w, cost, balance);
  }

  // Callers must have checked size and weight limits already. plan_ refers to the trial plan of
  // find(), not to the caller's plan.
  void record(const std::vector<uint8_t>& side, int k, int64_t w, double cost, int balance) {
    best_cost_ = cost;
    best_weight_ = w;
    best_balance_ = balance;
    found_ = true;
    strategy_ = name_;
    plan_.side = side;
    plan_.size_a = k;
    plan_.size_b = n_ - k;
    plan_.bridges = static_cast<int>(w);
  }

  // Grows half A from every single start qubit, each time adding the qubit that raises the cut
  // weight least. to_a and to_b hold each qubit's edge weight into either half; move() updates
  // them and w, so the cut is not summed anew at each step.
  void greedy() {
    for (int s = 0; s < n_; ++s) {
      std::vector<uint8_t> side(static_cast<size_t>(n_), 1);
      std::vector<int64_t> to_a(static_cast<size_t>(n_), 0), to_b(static_cast<size_t>(n_), 0);
      for (int q = 0; q < n_; ++q)
        for (const Edge& e : adj_[static_cast<size_t>(q)]) to_b[static_cast<size_t>(q)] += e.weight;
      int64_t w = 0;
      auto move = [&](int q) {
        // The edges from q into half B become cut and those into half A stop being cut.
        w += to_b[static_cast<size_t>(q)] - to_a[static_cast<size_t>(q)];
        side[static_cast<size_t>(q)] = 0;
        for (const Edge& e : adj_[static_cast<size_t>(q)]) {
          to_a[static_cast<size_t>(e.to)] += e.weight;
          to_b[static_cast<size_t>(e.to)] -= e.weight;
        }
      };
      move(s);
      for (int k = 1;; ++k) {
        consider(side, k, w);
        if (k >= hi_) break;
        int pick = -1;
        int64_t pick_gain = 0;
        for (int q = 0; q < n_; ++q) {
          if (!side[static_cast<size_t>(q)]) continue;
          const int64_t gain = to_a[static_cast<size_t>(q)] - to_b[static_cast<size_t>(q)];
          // On equal gain the qubit with fewer neighbours wins, then the lower index, which keeps
          // the choice deterministic.
          if (pick < 0 || gain > pick_gain ||
              (gain == pick_gain && adj_[static_cast<size_t>(q)].size() < adj_[static_cast<size_t>(pick)].size())) {
            pick = q;
            pick_gain = gain;
          }
        }
        if (pick < 0) break;
        move(pick);
      }
    }
  }

  // Moves the qubits of `order` into half A one by one and tests every admissible prefix.
  void sweep(const std::vector<int>& order) {
    // The order must be a permutation of all n qubits. The last one stays in half B, so that half
    // is not empty.
    std::vector<uint8_t> side(static_cast<size_t>(n_), 1);
    for (int k = 1; k <= n_ - 1; ++k) {
      side[static_cast<size_t>(order[static_cast<size_t>(k - 1)])] = 0;
      if (k >= lo_ && k <= hi_) consider(side, k, cut_weight(side));
    }
  }

  // Second eigenvector of the pair graph's Laplacian (cyclic complex Jacobi), its components as an order.
  void spectral() {
    // The second eigenvector is read below, so at least two are needed.
    if (n_ < 2) return;
    const size_t n = static_cast<size_t>(n_);
    std::vector<cplx> a(n * n, 0.0), v(n * n, 0.0);
    for (size_t p = 0; p < n; ++p)
      for (const Edge& e : adj_[p]) {
        // The cap applies to the matrix only, to limit the spread of its entries. The sweep at the
        // end tests the cuts with the full weights.
        const double x = static_cast<double>(std::min<int64_t>(e.weight, 1024));
        a[p * n + static_cast<size_t>(e.to)] -= x;
        a[p * n + p] += x;
      }
    for (size_t i = 0; i < n; ++i) v[i * n + i] = 1.0;
    for (int sweep_no = 0; sweep_no < 100; ++sweep_no) {
      double off = 0;
      for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j) off += std::norm(a[i * n + j]);
      // The off-diagonal part is now practically zero, so the diagonal holds the eigenvalues;
      // otherwise the loop ends after 100 sweeps.
      if (off < 1e-30) break;
      for (size_t p = 0; p < n; ++p)
        for (size_t q = p + 1; q < n; ++q) {
          const double r = std::abs(a[p * n + q]);
          // Skips an entry that is already zero, which would otherwise be a divisor below.
          if (r < 1e-300) continue;
          // This angle makes the rotated entry (p, q) vanish. Later rotations can fill it again,
          // hence the repeated sweeps.
          const double theta = 0.5 * std::atan2(2 * r, a[p * n + p].real() - a[q * n + q].real());
          const double cs = std::cos(theta), sn = std::sin(theta);
          const cplx e = a[p * n + q] / r, ec = std::conj(e);
          // The rotation acts on the columns of both matrices but, in the next loop, on the rows
          // of `a` only. So `a` keeps its eigenvalues while the columns of `v` turn into the
          // eigenvectors.
          for (std::vector<cplx>* m : {&a, &v})
            for (size_t i = 0; i < n; ++i) {
              cplx& cp = (*m)[i * n + p];
              cplx& cq = (*m)[i * n + q];
              const cplx old_p = cp, old_q = cq;
              cp = cs * old_p + sn * ec * old_q;
              cq = -sn * old_p + cs * ec * old_q;
            }
          for (size_t j = 0; j < n; ++j) {
            cplx& rp = a[p * n + j];
            cplx& rq = a[q * n + j];
            const cplx old_p = rp, old_q = rq;
            rp = cs * old_p + sn * e * old_q;
            rq = -sn * old_p + cs * e * old_q;
          }
        }
    }
    std::vector<int> by_value(n);
    std::iota(by_value.begin(), by_value.end(), 0);
    std::stable_sort(by_value.begin(), by_value.end(), [&](int x, int y) {
      return a[static_cast<size_t>(x) * n + static_cast<size_t>(x)].real() <
             a[static_cast<size_t>(y) * n + static_cast<size_t>(y)].real();
    });
    // The smallest eigenvalue of a Laplacian is 0 and belongs to the constant vector, so the
    // second smallest is the first that can tell qubits apart.
    const size_t f = static_cast<size_t>(by_value[1]);
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Strongly connected qubits tend to have similar components and end up side by side. Equal
    // components keep the qubit order because the sort is stable.
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
      return v[static_cast<size_t>(x) * n + f].real() < v[static_cast<size_t>(y) * n + f].real();
    });
    sweep(order);
  }

  void kernighan_lin() {
    const size_t n = static_cast<size_t>(n_);
    std::vector<int64_t> w(n * n, 0);
    for (size_t p = 0; p < n; ++p)
      for (const Edge& e : adj_[p]) w[p * n + static_cast<size_t>(e.to)] += e.weight;
    // Improves a cut by swapping pairs across it, so the size of half A stays as given. `side` is
    // taken by value, since the start may be plan_.side, which consider() can overwrite.
    auto refine = [&](std::vector<uint8_t> side) {
      std::vector<int64_t> d(n);
      std::vector<uint8_t> locked(n);
      std::vector<std::pair<int, int>> chosen;
      for (int pass = 0; pass < 12; ++pass) {
        for (size_t j = 0; j < n; ++j) {
          int64_t s = 0;
          for (size_t q = 0; q < n; ++q) {
            const int64_t x = w[j * n + q];
            if (x != 0) s += side[q] != side[j] ? x : -x;
          }
          // d is the weight to the other half minus the weight within the own half: what moving j
          // alone would take off the cut.
          d[j] = s;
        }
        std::fill(locked.begin(), locked.end(), 0);
        chosen.clear();
        int64_t sum = 0, best_sum = 0;
        size_t best_count = 0;
        for (;;) {
          int ba = -1, bb = -1;
          int64_t best_gain = 0;
          for (size_t a = 0; a < n; ++a) {
            if (locked[a] || side[a] != 0) continue;
            for (size_t b = 0; b < n; ++b) {
              if (locked[b] || side[b] != 1) continue;
              // The edge between a and b stays cut after the swap, yet d[a] and d[b] both count it
              // as gained. With d of 3 and 2 and an edge of 1 the gain is 3.
              const int64_t g = d[a] + d[b] - 2 * w[a * n + b];
              if (ba < 0 || g > best_gain) {
                ba = static_cast<int>(a);
                bb = static_cast<int>(b);
                best_gain = g;
              }
            }
          }
          if (ba < 0) break;
          const size_t a = static_cast<size_t>(ba), b = static_cast<size_t>(bb);
          chosen.emplace_back(ba, bb);
          locked[a] = locked[b] = 1;
          sum += best_gain;
          // Swaps that make the cut heavier are tried too, but only the best prefix is kept. Gains
          // of -1, 3 and -2 sum to -1, 2 and 0, so the first two swaps are applied.
          if (sum > best_sum) {
            best_sum = sum;
            best_count = chosen.size();
          }
          for (size_t j = 0; j < n; ++j) {
            if (locked[j]) continue;
            // Updates d as if a and b had changed sides, although `side` itself changes only after
            // the pass, when the best prefix is known.
            if (side[j] == 0) d[j] += 2 * (w[j * n + a] - w[j * n + b]);
            else d[j] += 2 * (w[j * n + b] - w[j * n + a]);
          }
        }
        if (best_count == 0) break;
        for (size_t i = 0; i < best_count; ++i) {
          side[static_cast<size_t>(chosen[i].first)] = 1;
          side[static_cast<size_t>(chosen[i].second)] = 0;
        }
      }
      int k = 0;
      for (uint8_t s : side) k += s == 0;
      consider(side, k, cut_weight(side));
    };
    if (found_) refine(plan_.side);
    // Starts from about five sizes across the range, with the first k qubits as half A: limits 8
    // and 24 give 8, 12, 16, 20 and 24.
    const int step = std::max(1, (hi_ - lo_) / 4);
    for (int k = 1; k <= n_ - 1; ++k) {
      if (k < lo_ || k > hi_ || (k - lo_) % step != 0) continue;
      std::vector<uint8_t> side(n, 1);
      for (int q = 0; q < k; ++q) side[static_cast<size_t>(q)] = 0;
      refine(side);
    }
    // The seed depends on n alone, so the six random starts are the same in every call.
    std::mt19937_64 rng(12345 + static_cast<uint64_t>(n_));
    // The inner max keeps the clamp's bounds in order for n = 1, where hi_ is below lo_.
    const int m = std::clamp(n_ / 2, lo_, std::max(lo_, hi_));
    for (int t = 0; t < 6; ++t) {
      std::vector<int> perm(n);
      std::iota(perm.begin(), perm.end(), 0);
      for (size_t i = 0; i + 1 < n; ++i) {
        // Position i is swapped with a uniformly drawn one from i to n - 1, which makes each
        // permutation equally likely for ideal draws.
        const size_t j = static_cast<size_t>(uniform_below(n - i, rng));
        if (j != 0) std::swap(perm[i], perm[i + j]);
      }
      std::vector<uint8_t> side(n, 1);
      for (int i = 0; i < m && i < n_; ++i) side[static_cast<size_t>(perm[static_cast<size_t>(i)])] = 0;
      refine(side);
    }
  }

  // Moves one qubit at a time to the other half, taking the move with the lowest cost. Unlike the
  // swaps before, this can change the sizes. Each round strictly lowers the cost, so the loop
  // ends.
  void single_moves() {
    for (;;) {
      std::vector<uint8_t> side = plan_.side;
      const int k = plan_.size_a;
      const int64_t w = plan_.bridges;
      double lowest = best_cost_;
      int pick = -1, pick_k = 0;
      int64_t pick_w = 0;
      for (int i = 0; i < n_; ++i) {
        const uint8_t s = side[static_cast<size_t>(i)];
        const int nk = s ? k + 1 : k - 1;
        if (nk < lo_ || nk > hi_) continue;
        int64_t nw = w;
        // Edges to qubits on the same side become cut, edges across the cut disappear from it.
        for (const Edge& e : adj_[static_cast<size_t>(i)]) nw += side[static_cast<size_t>(e.to)] == s ? e.weight : -e.weight;
        if (nw > bridges_) continue;
        const double cost = amplitudes(nk, n_, nw);
        if (cost < lowest) {
          lowest = cost;
          pick = i;
          pick_k = nk;
          pick_w = nw;
        }
      }
      if (pick < 0) return;
      side[static_cast<size_t>(pick)] ^= 1;
      record(side, pick_k, pick_w, lowest, std::abs(2 * pick_k - n_));
    }
  }

  struct Candidate {
    int a, b;
    int64_t weight;
  };

  void enumerate() {
    // Pairs that are marked or would alone exceed the bridge limit cannot be separated and are
    // joined once for all nodes. The remaining connected pairs become the candidate edges that
    // node() may cut.
    must_join_ = ph::QubitSets(n_);
    for (int a = 0; a < n_; ++a)
      for (int b = a + 1; b < n_; ++b) {
        const size_t i = index(a, b);
        if (marked_[i] || counts_[i] > bridges_) must_join_.join(a, b);
        else if (counts_[i] > 0) candidates_.push_back({a, b, counts_[i]});
      }
    in_chosen_.assign(candidates_.size(), 0);
    budget_ = kNodeBudget;
    node(0, 0, 0);
  }

  // Visits the sets of candidate edges allowed to be cut. Children add only edges from `start` on,
  // so a set is reached in one order only. `previous` is the parent's number of components.
  void node(size_t start, int64_t w, int previous) {
    if (budget_-- <= 0) return;
    // An even split is the cheapest for a given weight and children only add weight, so nothing
    // below this node can beat the record.
    if (amplitudes(n_ / 2, n_, w) > best_cost_) return;
    // The must-join pairs give the same components in every node, so their union is made once; which
    // pair is joined first does not change the components or their roots.
    ph::QubitSets sets = must_join_;
    for (size_t e = 0; e < candidates_.size(); ++e)
      if (!in_chosen_[e]) sets.join(candidates_[e].a, candidates_[e].b);
    std::vector<int> roots, sizes(static_cast<size_t>(n_), 0);
    for (int q = 0; q < n_; ++q) {
      const int r = sets.find(q);
      if (sizes[static_cast<size_t>(r)]++ == 0) roots.push_back(r);
    }
    // split_components finds a root's position by binary search and needs them sorted.
    std::sort(roots.begin(), roots.end());
    const int comps = static_cast<int>(roots.size());
    // Allowing one more cut edge can only break components apart, so an unchanged count means the
    // same components, which the parent has already tested.
    if (comps >= 2 && comps != previous) split_components(sets, roots, sizes);
    // Each chosen edge weighs at least 1, so with this many chosen the limit is used up.
    if (static_cast<int64_t>(chosen_count_) >= bridges_) return;
    for (size_t e = start; e < candidates_.size(); ++e) {
      if (w + candidates_[e].weight > bridges_) continue;
      in_chosen_[e] = 1;
      ++chosen_count_;
      node(e + 1, w + candidates_[e].weight, comps);
      --chosen_count_;
      in_chosen_[e] = 0;
    }
  }

  // Every admissible half-A size reachable as a union of components (subset sums), tested once each.
  void split_components(ph::QubitSets& sets, const std::vector<int>& roots, const std::vector<int>& sizes) {
    const size_t m = roots.size(), cols = static_cast<size_t>(n_) + 1;
    // Row j covers the first j components: -1 means size s is unreachable, 0 reachable without the
    // last of them, 1 reachable with it. Sizes 2 and 3 reach 0, 2, 3 and 5.
    std::vector<int8_t> table((m + 1) * cols, -1);
    table[0] = 0;
    for (size_t j = 0; j < m; ++j) {
      const size_t size = static_cast<size_t>(sizes[static_cast<size_t>(roots[j])]);
      for (size_t s = 0; s < cols; ++s) {
        if (table[j * cols + s] == -1) continue;
        if (table[(j + 1) * cols + s] == -1) table[(j + 1) * cols + s] = 0;
        if (s + size < cols && table[(j + 1) * cols + s + size] == -1) table[(j + 1) * cols + s + size] = 1;
      }
    }
    for (int k = lo_; k <= hi_; ++k) {
      if (table[m * cols + static_cast<size_t>(k)] == -1) continue;
      // Even without a bridge this size would cost more than the record.
      if (std::ldexp(1.0, k) + std::ldexp(1.0, n_ - k) > best_cost_) continue;
      std::vector<uint8_t> take(m, 0);
      size_t rest = static_cast<size_t>(k);
      // Walks back from size k and takes a component wherever the table says 1. For k = 3 with
      // sizes 2 and 3 it takes the second, leaving rest 0, and skips the first.
      for (size_t j = m; j-- > 0;)
        if (table[(j + 1) * cols + rest] == 1) {
          take[j] = 1;
          rest -= static_cast<size_t>(sizes[static_cast<size_t>(roots[j])]);
        }
      std::vector<uint8_t> side(static_cast<size_t>(n_), 1);
      for (int q = 0; q < n_; ++q) {
        const int r = sets.find(q);
        const size_t j = static_cast<size_t>(std::lower_bound(roots.begin(), roots.end(), r) - roots.begin());
        if (take[j]) side[static_cast<size_t>(q)] = 0;
      }
      // The weight is counted anew because a chosen edge whose ends fall into the same half is not
      // cut.
      consider(side, k, cut_weight(side));
    }
  }

  const int n_;
  const int64_t bridges_;
  Plan& plan_;
  const int lo_, hi_;
  double best_cost_ = 1e300;
  int64_t best_weight_;
  int best_balance_;
  bool found_ = false;
  std::string name_, strategy_;
  std::vector<int64_t> counts_;
  std::vector<uint8_t> marked_;
  std::vector<std::vector<Edge>> adj_;
  ph::QubitSets must_join_{0};
  std::vector<Candidate> candidates_;
  std::vector<uint8_t> in_chosen_;
  size_t chosen_count_ = 0;
  long budget_ = kNodeBudget;
};

bool debug_line_wanted() {
  // The variable is looked up on the first call only; later changes to the environment have no
  // effect.
  static const bool wanted = std::getenv("PH_SPLIT_DEBUG") != nullptr;
  return wanted;
}

std::string cost_text(double cost) {
  char buf[64];
  // Three significant digits: 524288 becomes 5.24e+05.
  const auto res = std::to_chars(buf, buf + sizeof buf, cost, std::chars_format::general, 3);
  return std::string(buf, res.ptr);
}

}  // namespace

bool find(int n, const std::vector<Op>& ops, int half, int bridges, Plan& plan) {
  // Two halves of this size must hold all n qubits. The product is taken in 64 bits so that a
  // large `half` cannot overflow.
  if (2 * static_cast<int64_t>(half) < n || n < 1) return false;
  // The search records into a copy, so the caller's plan stays untouched unless a cut is found.
  Plan trial = plan;
  Search search(n, half, bridges, trial);
  // A conditioned operation ends the call here, before any strategy runs and without a search
  // line.
  if (!search.build_graph(ops)) return false;
  search.run_all();
  if (debug_line_wanted()) {
    std::fprintf(stderr,
                 "SPLIT-SUCHE %d Qubits, Hälften ≤ %d, Brücken ≤ %d, %zu Kandidatenkanten: %s (%d+%d, %d Brücken, "
                 "Aufwand %s, gefunden durch %s, Restdeckel %ld)\n",
                 n, half, bridges, search.candidate_count(), search.found() ? "Schnitt" : "kein Schnitt", trial.size_a,
                 trial.size_b, trial.bridges, cost_text(search.best_cost()).c_str(), search.strategy().c_str(),
                 search.budget());
  }
  // Moved only after the search line has been printed, because that line still reads `trial`.
  if (search.found()) plan = std::move(trial);
  return search.found();
}

}  // namespace sp
