// Chain orders and bond bounds: routing, the two rules, the order choice and the early verdict.
#include "structured/kette_order.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>

namespace kette {
namespace {

using netz::Gate;

std::vector<int> identity(int n) {
  std::vector<int> v(static_cast<size_t>(n));
  std::iota(v.begin(), v.end(), 0);
  return v;
}

TEST(KetteOrder, RoutingMovesTheSecondWire) {
  std::vector<int> order = identity(5), pos = identity(5), cuts;
  const int gate_cut = route(order, pos, 0, 4, [&](int c) { cuts.push_back(c); });
  EXPECT_EQ(cuts, (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(gate_cut, 0);
  EXPECT_EQ(order, (std::vector<int>{0, 4, 1, 2, 3}));
  EXPECT_EQ(pos[4], 1);
  EXPECT_EQ(bound_for(5, {{"CX", {0, 4}, {}}}, identity(5)), (std::pair<int, uint64_t>{1, 3}));
  // The other direction: the second wire walks right.
  order = identity(5), pos = identity(5), cuts.clear();
  route(order, pos, 4, 0, [&](int c) { cuts.push_back(c); });
  EXPECT_EQ(cuts, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 0, 4}));
}

TEST(KetteOrder, SmallCases) {
  EXPECT_EQ(bound_for(1, {{"H", {0}, {}}}, {0}), (std::pair<int, uint64_t>{0, 0}));
  const Ordering one = choose_order(1, {}, true);
  EXPECT_EQ(one.order, std::vector<int>{0});
  EXPECT_EQ(one.name, "identitaet");
  EXPECT_EQ(early_bound(1, {}), 0u);
  // Two qubits: any two-qubit gate gives 1 by both rules; no reordering below three qubits.
  for (const char* name : {"CX", "SWAP"}) {
    const std::vector<Gate> g = {{name, {1, 0}, {}}, {name, {0, 1}, {}}};
    EXPECT_EQ(bound_for(2, g, identity(2)).first, 1);
    EXPECT_EQ(bound_sharp(2, g, identity(2)), 1);
    EXPECT_EQ(choose_order(2, g, true).order, identity(2));
  }
  // Only one-qubit gates: nothing to route, the identity wins every tie.
  const Ordering flat = choose_order(6, {{"H", {3}, {}}, {"X", {5}, {}}}, true);
  EXPECT_EQ(flat.order, identity(6));
  EXPECT_EQ(flat.name, "identitaet");
  EXPECT_EQ(flat.bound, 0);
  EXPECT_EQ(flat.tie, 0u);
}

TEST(KetteOrder, SharpBoundAndEarlyVerdict) {
  const std::vector<Gate> g = {{"CX", {0, 1}, {}}, {"CX", {2, 3}, {}}, {"CX", {1, 2}, {}}};
  EXPECT_EQ(bound_for(4, g, identity(4)).first, 2);
  EXPECT_EQ(bound_sharp(4, g, identity(4)), 1);
  const Ordering o = choose_order(4, g, true);
  EXPECT_EQ(o.order, identity(4));
  EXPECT_EQ(o.name, "identitaet");
  EXPECT_EQ(early_bound(4, g), (uint64_t{1} << 32) | 2);
}

TEST(KetteOrder, CuthillMcKeePutsIdleQubitsFirst) {
  // A path 1 - 3 - 5 on six qubits; 0, 2 and 4 are idle.
  std::vector<std::vector<int>> nb(6);
  nb[1] = {3};
  nb[3] = {1, 5};
  nb[5] = {3};
  EXPECT_EQ(cuthill_mckee(6, nb, 3), (std::vector<int>{4, 2, 0, 5, 1, 3}));
  EXPECT_EQ(cuthill_mckee(6, nb, 1), (std::vector<int>{4, 2, 0, 5, 3, 1}));
}

TEST(KetteOrder, ReorderingFindsTheChainOfAScrambledLine) {
  // A line of 12 qubits given in a scrambled labelling: the best order routes no exchange at all.
  std::vector<int> label = identity(12);
  std::shuffle(label.begin(), label.end(), std::mt19937_64(4));
  std::vector<Gate> g;
  for (int r = 0; r < 3; ++r)
    for (int i = 0; i + 1 < 12; ++i) g.push_back({"CX", {label[i], label[i + 1]}, {}});
  const Ordering o = choose_order(12, g, true);
  EXPECT_NE(o.name, "identitaet");
  EXPECT_EQ(o.tie, 0u);
  EXPECT_EQ(o.bound, bound_for(12, g, o.order).first);
  EXPECT_LE(o.bound, choose_order(12, g, false).bound);
}

TEST(KetteOrder, SharpNeverAboveThePlainBound) {
  std::mt19937_64 rng(9);
  const char* names[] = {"CX", "CZ", "SWAP", "CP", "CCX"};
  for (int trial = 0; trial < 50; ++trial) {
    const int n = 3 + static_cast<int>(rng() % 12);
    std::vector<Gate> g;
    bool swaps_only = trial % 5 == 0;
    for (int i = 0; i < 30; ++i) {
      const std::string name = swaps_only ? "SWAP" : names[rng() % 5];
      std::vector<int> w = identity(n);
      std::shuffle(w.begin(), w.end(), rng);
      w.resize(name == "CCX" ? 3 : 2);
      g.push_back({name, w, {0.3}});
    }
    const std::vector<int> order = choose_order(n, g, true).order;
    const int plain = bound_for(n, g, order).first, sharp = bound_sharp(n, g, order);
    EXPECT_LE(sharp, plain);
    if (swaps_only) {
      EXPECT_EQ(sharp, plain);
    }
  }
}

}  // namespace
}  // namespace kette
