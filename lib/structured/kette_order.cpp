/*
 * Picks a chain order by simulating how far each bond could grow, without touching a tensor. walk
 * replays the gate list on an order and reports exchanges and gates as events on a cut; bound_for
 * and bound_sharp turn those events into log2 bond sizes. choose_order starts from the identity,
 * tries Cuthill-McKee orders and then swaps of neighbouring positions, and keeps a candidate only
 * when its (bound, exchanges) pair is strictly smaller. early_bound packs both bounds of the
 * winner into one word.
 */
#include "structured/kette_order.h"

#include <algorithm>
#include <numeric>
#include <tuple>

namespace kette {

namespace {

// order must be a permutation of 0 … size − 1, since its entries serve as indices: {2, 0, 1} gives
// {1, 2, 0}.
std::vector<int> inverse(const std::vector<int>& order) {
  std::vector<int> pos(order.size());
  for (size_t p = 0; p < order.size(); ++p) pos[static_cast<size_t>(order[p])] = static_cast<int>(p);
  return pos;
}

// log2 ceiling of bond i: i + 1 qubits lie left of the cut and n − 1 − i right of it, and the
// smaller side limits the rank. For n = 5 the four cuts give 1, 2, 2, 1.
int cap(int n, int i) { return std::min(i + 1, n - 1 - i); }

// Routes every step of the gates on order, calling event(cut, exchange?, gate) for each bond event.
template <class Event>
void walk(const std::vector<netz::Gate>& gates, std::vector<int>& order, Event&& event) {
  // order and pos carry over from step to step. Qubits are not moved back after a gate, so later
  // routes depend on earlier ones.
  std::vector<int> pos = inverse(order);
  for (const netz::Gate& g : gates)
    for (const auto& [a, b] : steps_of(g)) {
      const int cut = route(order, pos, a, b, [&](int c) { event(c, true, g); });
      event(cut, false, g);
    }
}

bool better(const std::pair<int, uint64_t>& candidate, const Ordering& best) {
  return candidate.first < best.bound || (candidate.first == best.bound && candidate.second < best.tie);
}

}  // namespace

// The order within a pair matters, because route moves the second qubit towards the first. A
// one-wire gate yields no step and so never changes a bond.
std::vector<std::pair<int, int>> steps_of(const netz::Gate& g) {
  if (g.wires.size() == 2) return {{g.wires[0], g.wires[1]}};
  if (g.wires.size() == 3) {
    const int a = g.wires[0], b = g.wires[1], c = g.wires[2];
    return {{b, c}, {a, c}, {b, c}, {a, c}, {a, b}, {a, b}};
  }
  return {};
}

std::pair<int, uint64_t> bound_for(int n, const std::vector<netz::Gate>& gates, std::vector<int> order) {
  if (n < 2) return {0, 0};
  std::vector<int> b(static_cast<size_t>(n - 1), 0);
  uint64_t exchanges = 0;
  walk(gates, order, [&](int i, bool exchange, const netz::Gate&) {
    exchanges += exchange ? 1 : 0;
    // One qubit lies between two adjacent bonds, so a bond is at most twice its neighbour, + 1 in
    // log2; beyond the chain's ends the bond counts as 0. CX on (0,1), (2,3), (1,2) over four
    // qubits gives 1, 1 and then min(2, 2, 2) = 2.
    const int l = i == 0 ? 1 : b[static_cast<size_t>(i - 1)] + 1, r = i == n - 2 ? 1 : b[static_cast<size_t>(i + 1)] + 1;
    b[static_cast<size_t>(i)] = std::min({l, r, cap(n, i)});
  });
  return {*std::max_element(b.begin(), b.end()), exchanges};
}

int bound_sharp(int n, const std::vector<netz::Gate>& gates, std::vector<int> order) {
  if (n < 2) return 0;
  std::vector<int> b(static_cast<size_t>(n - 1), 0);
  walk(gates, order, [&](int i, bool exchange, const netz::Gate& g) {
    const ph::GateCode c = g.name.code();
    const bool controlled = g.wires.size() == 3 || c == ph::GateCode::kCx || c == ph::GateCode::kCy ||
                            c == ph::GateCode::kCz || c == ph::GateCode::kCp;
    // log2 of the factor by which an event can multiply the bond: a controlled gate is a sum of
    // two product terms, an exchange or general two-qubit gate of up to four.
    const int w = exchange ? 2 : controlled ? 1 : 2;
    const int l = i == 0 ? 1 : b[static_cast<size_t>(i - 1)] + 1, r = i == n - 2 ? 1 : b[static_cast<size_t>(i + 1)] + 1;
    // Unlike the plain rule this starts from the bond's old value: in the four-qubit example the
    // middle bond was still 0, so its single CX leaves it at 1.
    b[static_cast<size_t>(i)] = std::min({b[static_cast<size_t>(i)] + w, l, r, cap(n, i)});
  });
  return *std::max_element(b.begin(), b.end());
}

// Visits breadth-first from start, lower degree first, then restarts at the lowest-degree
// unvisited qubit that has partners. Idle qubits are appended last, so the reversal puts them in
// front: the path 1 - 3 - 5 on six qubits is visited from 3 as 3, 1, 5, 0, 2, 4 and returned
// backwards.
std::vector<int> cuthill_mckee(int n, const std::vector<std::vector<int>>& neighbours, int start) {
  auto degree = [&](int q) { return neighbours[static_cast<size_t>(q)].size(); };
  auto by_degree = [&](int x, int y) { return degree(x) != degree(y) ? degree(x) < degree(y) : x < y; };
  std::vector<bool> marked(static_cast<size_t>(n), false);
  std::vector<int> result;
  result.reserve(static_cast<size_t>(n));
  int root = start;
  while (static_cast<int>(result.size()) < n) {
    std::vector<int> queue = {root};
    marked[static_cast<size_t>(root)] = true;
    for (size_t head = 0; head < queue.size(); ++head) {
      const int q = queue[head];
      result.push_back(q);
      std::vector<int> level;
      for (int x : neighbours[static_cast<size_t>(q)])
        if (!marked[static_cast<size_t>(x)]) marked[static_cast<size_t>(x)] = true, level.push_back(x);
      std::stable_sort(level.begin(), level.end(), by_degree);
      queue.insert(queue.end(), level.begin(), level.end());
    }
    if (static_cast<int>(result.size()) >= n) break;
    root = -1;
    for (int q = 0; q < n; ++q)
      if (!marked[static_cast<size_t>(q)] && degree(q) >= 1 && (root < 0 || by_degree(q, root))) root = q;
    if (root < 0) {
      for (int q = 0; q < n; ++q)
        if (!marked[static_cast<size_t>(q)]) result.push_back(q);
      break;
    }
  }
  std::reverse(result.begin(), result.end());
  return result;
}

Ordering choose_order(int n, const std::vector<netz::Gate>& gates, bool reorder) {
  Ordering best;
  best.order.resize(static_cast<size_t>(std::max(n, 0)));
  std::iota(best.order.begin(), best.order.end(), 0);
  best.name = "identitaet";
  std::tie(best.bound, best.tie) = bound_for(n, gates, best.order);
  if (n < 3 || !reorder) return best;

  std::vector<std::vector<int>> neighbours(static_cast<size_t>(n));
  for (const netz::Gate& g : gates)
    for (size_t i = 0; i < g.wires.size(); ++i)
      for (size_t j = i + 1; j < g.wires.size(); ++j) {
        neighbours[static_cast<size_t>(g.wires[i])].push_back(g.wires[j]);
        neighbours[static_cast<size_t>(g.wires[j])].push_back(g.wires[i]);
      }
  // Repeated gates on a pair must count once, or degree would measure gates instead of distinct
  // partners.
  for (auto& list : neighbours) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }
  auto consider = [&](std::vector<int> order, const char* name) {
    const auto value = bound_for(n, gates, order);
    if (!better(value, best)) return false;
    best.order = std::move(order);
    best.name = name;
    std::tie(best.bound, best.tie) = value;
    return true;
  };
  for (int s = 0; s < n; ++s)
    if (!neighbours[static_cast<size_t>(s)].empty()) consider(cuthill_mckee(n, neighbours, s), "cuthill-mckee");
  for (int sweep = 0; sweep < 4; ++sweep) {
    bool adopted = false;
    for (int p = 0; p + 1 < n; ++p) {
      std::vector<int> candidate = best.order;
      std::swap(candidate[static_cast<size_t>(p)], candidate[static_cast<size_t>(p) + 1]);
      // consider stands before || so that it runs even after an earlier adoption. An adopted swap
      // becomes best.order, from which the next p builds its candidate.
      adopted = consider(std::move(candidate), "cuthill-mckee+tausch") || adopted;
    }
    if (!adopted) break;
  }
  return best;
}

uint64_t early_bound(int n, const std::vector<netz::Gate>& gates) {
  const Ordering chosen = choose_order(n, gates, true);
  if (n < 2) return 0;
  const int sharp = bound_sharp(n, gates, chosen.order);
  const uint32_t low = static_cast<uint32_t>(chosen.bound), high = static_cast<uint32_t>(std::min(chosen.bound, sharp));
  return (uint64_t{high} << 32) | low;
}

}  // namespace kette
