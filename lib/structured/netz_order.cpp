/*
 * Plans and carries out the contraction of a tensor network as a sequence of pairwise steps. The
 * search runs a greedy planner repeatedly with random settings, keeps the cheapest plan, and
 * slices one more label whenever that plan's largest tensor is over the limit, then searches again
 * on the shortened leg lists. Execution follows the resulting steps, whose ids number the
 * network's tensors first and the intermediates after them, so an order fits only the network it
 * was found for. Parts untouched by slicing are computed once, the rest once per assignment of the
 * sliced labels and summed.
 */
#include "structured/netz_order.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <queue>
#include <set>

#include "core/run_memory.h"
#include "core/run_state.h"

namespace netz {

namespace {

struct Cand {
  double cost;
  int a, b;
};

// std::priority_queue keeps its greatest element on top, so the reversed comparison brings out the
// cheapest pair.
struct CostAbove {
  bool operator()(const Cand& x, const Cand& y) const { return x.cost > y.cost; }
};

int shared_count(const std::vector<int>& x, const std::vector<int>& y) {
  int s = 0;
  for (int l : x) s += std::find(y.begin(), y.end(), l) != y.end() ? 1 : 0;
  return s;
}

// The largest draws round up to 2^64 on conversion, so the result can be exactly 1.
double uniform01(std::mt19937_64& rng) { return static_cast<double>(rng()) * 0x1p-64; }

// Greedy state for one plan: the live tensors, who holds each label, and a heap of candidate
// pairs. run moves the plan out, so an object serves a single run.
class Planner {
 public:
  Planner(const std::vector<std::vector<int>>& legs, double w) : w_(w) {
    plan_.legs = legs;
    alive_.assign(legs.size(), true);
    remaining_ = legs.size();
    for (const auto& l : legs) plan_.largest = std::max(plan_.largest, static_cast<int>(l.size()));
    for (size_t id = 0; id < legs.size(); ++id)
      for (int l : legs[id]) holders_[l].push_back(static_cast<int>(id));
    // Tensors sharing several labels would otherwise be queued once per label.
    std::set<std::pair<int, int>> seen;
    for (const auto& [label, h] : holders_)
      if (h.size() == 2 && seen.insert({std::min(h[0], h[1]), std::max(h[0], h[1])}).second) push(h[0], h[1]);
  }

  Plan run(std::mt19937_64& rng, double tau) {
    const size_t want = tau > 0 ? 8 : 1;
    while (remaining_ >= 2) {
      std::vector<Cand> got;
      while (got.size() < want && !heap_.empty()) {
        const Cand c = heap_.top();
        heap_.pop();
        // Candidates of merged tensors stay in the heap and are dropped here. Ids are not reused
        // and leg lists do not change, so a pair that is still alive still has its right cost.
        if (alive_[static_cast<size_t>(c.a)] && alive_[static_cast<size_t>(c.b)]) got.push_back(c);
      }
      if (got.empty()) {
        disconnected();
        break;
      }
      size_t chosen = 0;
      if (tau > 0 && got.size() >= 2) {
        // Boltzmann weights relative to the cheapest candidate. With c0 = -4 and tau = 0.5, t is
        // 2.5, and a candidate of cost 1 gets exp(-2), about 0.135, against 1 for the cheapest.
        // The + 1 keeps t above zero when c0 is 0.
        const double c0 = got[0].cost, t = tau * (std::abs(c0) + 1);
        std::vector<double> weight(got.size());
        double sum = 0;
        for (size_t i = 0; i < got.size(); ++i) sum += weight[i] = std::exp(-(got[i].cost - c0) / t);
        const double u = 1e-12 + 0.999999999999 * uniform01(rng);
        const double r = sum * u;
        double acc = 0;
        // Fallback for when rounding keeps the running sum from exceeding r.
        chosen = got.size() - 1;
        for (size_t i = 0; i < got.size(); ++i)
          if (r < (acc += weight[i])) {
            chosen = i;
            break;
          }
      }
      for (size_t i = 0; i < got.size(); ++i)
        if (i != chosen) heap_.push(got[i]);
      merge(got[chosen].a, got[chosen].b);
    }
    return std::move(plan_);
  }

 private:
  void push(int x, int y) {
    if (x == y) return;
    const auto& lx = plan_.legs[static_cast<size_t>(x)];
    const auto& ly = plan_.legs[static_cast<size_t>(y)];
    const int s = shared_count(lx, ly);
    if (s == 0) return;
    // Size of the result minus w times the sizes of both operands. Legs 3 and 2 with one shared
    // give 2^3 - w * (8 + 4), which is -4 at w = 1; a larger w favours pairs that free big
    // tensors.
    const double cost = std::ldexp(1.0, static_cast<int>(lx.size() + ly.size()) - 2 * s) -
                        w_ * (std::ldexp(1.0, static_cast<int>(lx.size())) + std::ldexp(1.0, static_cast<int>(ly.size())));
    heap_.push({cost, std::min(x, y), std::max(x, y)});
  }

  void merge(int x, int y) {
    // Copies, since the push_back into plan_.legs below may reallocate and would leave references
    // dangling.
    const std::vector<int> lx = plan_.legs[static_cast<size_t>(x)], ly = plan_.legs[static_cast<size_t>(y)];
    std::vector<int> r;
    for (int l : lx)
      if (std::find(ly.begin(), ly.end(), l) == ly.end()) r.push_back(l);
    for (int l : ly)
      if (std::find(lx.begin(), lx.end(), l) == lx.end()) r.push_back(l);
    const int s = shared_count(lx, ly);
    // Each label of the pair is counted once: legs 3 and 2 with one shared cost 2^4 = 16
    // multiply-adds and 2^3 = 8 writes.
    plan_.flops += std::ldexp(1.0, static_cast<int>(lx.size() + ly.size()) - s);
    plan_.writes += std::ldexp(1.0, static_cast<int>(r.size()));
    plan_.largest = std::max(plan_.largest, static_cast<int>(r.size()));
    const int n = static_cast<int>(plan_.legs.size());
    plan_.legs.push_back(r);
    alive_.push_back(true);
    alive_[static_cast<size_t>(x)] = alive_[static_cast<size_t>(y)] = false;
    --remaining_;
    plan_.steps.push_back({x, y, n});
    std::set<int> neighbours;
    // The new tensor takes over its parents' places in the holder lists. Summed labels are no
    // longer in r, so their lists go stale without being read again.
    for (int l : r) {
      std::vector<int>& h = holders_[l];
      for (int& id : h)
        if (id == x || id == y) id = n;
      for (int id : h)
        if (id != n && alive_[static_cast<size_t>(id)]) neighbours.insert(id);
    }
    for (int k : neighbours) push(n, k);
  }

  // Reached when no live pair shares a label, so the remaining merges are outer products. Taking
  // the two tensors with the fewest legs keeps the products small, and the stable sort settles
  // ties by lower id, so the plan stays reproducible.
  void disconnected() {
    for (;;) {
      std::vector<int> ids;
      for (size_t id = 0; id < alive_.size(); ++id)
        if (alive_[id]) ids.push_back(static_cast<int>(id));
      if (ids.size() < 2) return;
      std::stable_sort(ids.begin(), ids.end(), [&](int p, int q) {
        return plan_.legs[static_cast<size_t>(p)].size() < plan_.legs[static_cast<size_t>(q)].size();
      });
      merge(ids[0], ids[1]);
    }
  }

  double w_;
  Plan plan_;
  std::vector<bool> alive_;
  size_t remaining_ = 0;
  std::map<int, std::vector<int>> holders_;
  std::priority_queue<Cand, std::vector<Cand>, CostAbove> heap_;
};

// Removes a sliced leg at position l from t, keeping the entries whose bit for it equals v.
Tensor fix_leg(const Tensor& t, size_t l, int v) {
  // The first leg is the most significant index bit. With three legs and l = 0, bit is 2, and v =
  // 1 keeps entries 4 to 7, in their old order.
  const size_t c = t.legs.size(), bit = c - 1 - l;
  Tensor out;
  out.legs = t.legs;
  out.legs.erase(out.legs.begin() + static_cast<long>(l));
  out.data.reserve(t.data.size() / 2);
  for (size_t i = 0; i < t.data.size(); ++i)
    if (((i >> bit) & 1) == static_cast<size_t>(v)) out.data.push_back(t.data[i]);
  return out;
}

}  // namespace

Plan greedy_plan(const std::vector<std::vector<int>>& legs, std::mt19937_64& rng, double tau, double w) {
  Planner p(legs, w);
  return p.run(rng, tau);
}

Order find_order(const Network& net, int max_size, int restarts, double search_s, std::mt19937_64& rng) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point t0 = Clock::now();
  restarts = std::max(restarts, 1);
  Order order;
  const std::set<int> open(net.open.begin(), net.open.end());
  std::set<int> sliced;
  // Plans without improvement before a stage gives up: 32 for up to 128 restarts, 50 for 200.
  const int patience = std::max(32, restarts / 4);
  // Each stage that is not accepted slices exactly one more label, so stage k searches with k
  // labels removed.
  for (int stage = 0;; ++stage) {
    std::vector<std::vector<int>> lists;
    for (const Tensor& t : net.tensors) {
      std::vector<int> l;
      for (int x : t.legs)
        if (!sliced.count(x)) l.push_back(x);
      lists.push_back(std::move(l));
    }
    Plan best;
    double best_score = 0;
    int idle = 0;
    for (int j = 0; j < restarts; ++j) {
      ph::poll_cancel();
      // The first plan of a stage is plain greedy and leaves rng untouched; later ones draw both
      // temperature and weight.
      double tau = 0.0, w = 1.0;
      if (j > 0) {
        tau = 0.05 + 0.95 * uniform01(rng);
        w = 0.1 + 1.9 * uniform01(rng);
      }
      Plan p = greedy_plan(lists, rng, tau, w);
      // One written entry counts as much as 64 multiply-adds, which steers the choice away from
      // plans with large intermediates.
      const double score = p.flops + 64 * p.writes;
      if (j == 0 || score < best_score || (score == best_score && p.largest < best.largest)) {
        best = std::move(p);
        best_score = score;
        idle = 0;
      } else {
        ++idle;
      }
      ++order.restarts;
      const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
      // Time runs from the start of the whole search, not of the stage. Once it is used up, later
      // stages still try four plans each, or fewer if restarts is smaller.
      if ((j >= 3 && elapsed > search_s) || idle >= patience) break;
    }
    // At stage 20 the plan is taken even if it is still too large, so callers must check largest
    // themselves.
    bool accept = stage == 20 || best.largest <= max_size;
    if (!accept) {
      // Every closed label of an oversized intermediate earns 2^(excess legs): with max_size 4, a
      // tensor of 6 legs adds 4 to each. Input tensors are not scored, and open labels cannot be
      // sliced; if nothing scores, slicing has nothing to offer and the plan is accepted.
      std::map<int, double> score;
      for (size_t i = lists.size(); i < best.legs.size(); ++i) {
        const auto& l = best.legs[i];
        if (static_cast<int>(l.size()) <= max_size) continue;
        for (int x : l)
          if (!open.count(x)) score[x] += std::ldexp(1.0, static_cast<int>(l.size()) - max_size);
      }
      if (score.empty()) {
        accept = true;
      } else {
        int pick = score.begin()->first;
        double top = score.begin()->second;
        // The strict comparison leaves ties with the smallest label.
        for (const auto& [label, s] : score)
          if (s > top) pick = label, top = s;
        sliced.insert(pick);
      }
    }
    if (accept) {
      static_cast<Plan&>(order) = std::move(best);
      order.sliced.assign(sliced.begin(), sliced.end());
      order.search_s = std::chrono::duration<double>(Clock::now() - t0).count();
      return order;
    }
  }
}

Tensor execute(const Network& net, const Order& order, Spare* given) {
  const size_t inputs = net.tensors.size();
  if (inputs == 0) return Tensor{{}, {1.0}};
  // Bytes of two tensors of the largest size, e.g. 32 MiB for largest = 20. The cap at 40 keeps
  // the shift within range.
  const size_t keep = 2 * sizeof(std::complex<double>) * (size_t{1} << std::min(order.largest, 40));
  Spare own(keep);
  Spare& spare = given ? *given : own;
  spare.raise_limit(keep);
  const auto release = [&spare](Tensor& t) {
    spare.give(std::move(t.data));
    t = Tensor{};
  };
  const size_t ids = inputs + order.steps.size();
  const std::set<int> sliced(order.sliced.begin(), order.sliced.end());
  // Marks tensors whose entries change with the slice assignment. One forward pass is enough,
  // because a step's operands come from inputs or earlier steps.
  std::vector<bool> depends(ids, false);
  for (size_t i = 0; i < inputs; ++i)
    for (int l : net.tensors[i].legs) depends[i] = depends[i] || sliced.count(l);
  for (const Step& s : order.steps)
    depends[static_cast<size_t>(s.result)] = depends[static_cast<size_t>(s.a)] || depends[static_cast<size_t>(s.b)];

  std::vector<Tensor> cache(ids), work(ids);
  for (size_t i = 0; i < inputs; ++i)
    if (!depends[i]) cache[i] = net.tensors[i];
  // Steps free of sliced labels run once, ahead of the passes, and their results stay in cache for
  // all of them.
  for (const Step& s : order.steps) {
    if (depends[static_cast<size_t>(s.result)]) continue;
    ph::poll_cancel();
    cache[static_cast<size_t>(s.result)] =
        contract(cache[static_cast<size_t>(s.a)], cache[static_cast<size_t>(s.b)], &spare);
    // A tensor is an operand of one step only, so its storage can go back at once.
    release(cache[static_cast<size_t>(s.a)]);
    release(cache[static_cast<size_t>(s.b)]);
  }
  const size_t final_id = order.steps.empty() ? 0 : static_cast<size_t>(order.steps.back().result);
  // Three sliced labels mean 8 passes. Bit j of pass is the value of sliced[j], so pass 5 sets
  // labels 0 and 2 to 1 and label 1 to 0.
  const size_t passes = depends[final_id] ? size_t{1} << order.sliced.size() : 1;
  Tensor result;
  for (size_t pass = 0; pass < passes; ++pass) {
    for (size_t i = 0; i < inputs; ++i) {
      if (!depends[i]) continue;
      // A copy, because the next pass fixes the same legs to other values.
      Tensor t = net.tensors[i];
      for (size_t j = 0; j < order.sliced.size(); ++j) {
        const auto it = std::find(t.legs.begin(), t.legs.end(), order.sliced[j]);
        if (it != t.legs.end()) t = fix_leg(t, static_cast<size_t>(it - t.legs.begin()), static_cast<int>((pass >> j) & 1));
      }
      work[i] = std::move(t);
    }
    for (const Step& s : order.steps) {
      if (!depends[static_cast<size_t>(s.result)]) continue;
      ph::poll_cancel();
      const size_t a = static_cast<size_t>(s.a), b = static_cast<size_t>(s.b);
      work[static_cast<size_t>(s.result)] =
          contract(depends[a] ? work[a] : cache[a], depends[b] ? work[b] : cache[b], &spare);
      if (depends[a]) release(work[a]);
      if (depends[b]) release(work[b]);
    }
    if (!depends[final_id]) {
      result = cache[final_id];
    } else if (pass == 0) {
      result = std::move(work[final_id]);
    } else {
      const Tensor& f = work[final_id];
      // All passes follow the same steps and so end with the same leg order, which lets entries be
      // added index by index.
      for (size_t i = 0; i < result.data.size(); ++i) result.data[i] += f.data[i];
      release(work[final_id]);
    }
  }
  // The steps decide the leg order of the result, so it is brought into the order the network asks
  // for.
  if (!net.open.empty() && result.legs != net.open) {
    result.data = permuted(result, net.open, &spare);
    result.legs = net.open;
  }
  return result;
}

// Computed in double, so a large exponent cannot overflow. largest = 30 gives 64 GiB and exceeds
// the limit when a run may use less than about 91 GiB.
bool exceeds_memory(int largest) {
  return 64.0 * std::ldexp(1.0, largest) > 0.7 * static_cast<double>(ph::run_memory());
}

}  // namespace netz
