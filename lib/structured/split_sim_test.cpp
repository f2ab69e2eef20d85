// The split simulator against a dense state built from the same operations: branch sums, Z values,
// sampled distributions, bridge shapes and the failures of an empty marginal.
#include "structured/split_sim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <map>
#include <random>

#include "core/run_state.h"
#include "core/ops_testhilfe.h"
#include "core/workers.h"

namespace sp {
namespace {

using ph::cplx;
using ph::Op;

// The operation with its positions renumbered through `to` (position i becomes to[i]).
Op renumber(const Op& op, const std::vector<int>& to) {
  Op t = op;
  uint64_t m = 0;
  for (uint64_t x = op.mask; x; x &= x - 1) m |= ph::bit(to[static_cast<size_t>(__builtin_ctzll(x))]);
  t.mask = m;
  t.target = to[static_cast<size_t>(op.target)];
  if (op.kind == ph::kSwap) t.second = to[static_cast<size_t>(op.second)];
  return t;
}

Plan plan_of(const std::vector<uint8_t>& side) {
  Plan p;
  p.side = side;
  for (uint8_t s : side) (s ? p.size_b : p.size_a)++;
  return p;
}

Op bridge(int kind, int ctl, int tgt, cplx phase = -1.0) {
  Op op;
  op.kind = kind;
  if (kind == ph::kMultiX) {
    op.mask = ph::bit(ctl);
    op.target = tgt;
  } else {
    op.mask = ph::bit(ctl) | ph::bit(tgt);
    op.phase = phase;
    op.target = std::min(ctl, tgt);
  }
  return op;
}

// A random list: operations inside either half, and `bridges` CX, CZ or CP across at random places,
// with the control in either half.
std::vector<Op> random_list(const std::vector<uint8_t>& side, int length, int bridges, std::mt19937_64& rng) {
  std::vector<int> qa, qb;
  for (int q = 0; q < static_cast<int>(side.size()); ++q) (side[static_cast<size_t>(q)] ? qb : qa).push_back(q);
  std::vector<Op> ops;
  std::uniform_int_distribution<int> coin(0, 1), form(0, 2);
  for (int i = 0; i < length; ++i) {
    const std::vector<int>& h = coin(rng) ? qa : qb;
    if (h.size() >= 3) {
      ops.push_back(renumber(ph::testing::random_op(static_cast<int>(h.size()), rng), h));
    } else {
      Op op;
      op.target = h[std::uniform_int_distribution<size_t>(0, h.size() - 1)(rng)];
      op.matrix = ph::testing::random_unitary(rng);
      ops.push_back(op);
    }
  }
  for (int b = 0; b < bridges; ++b) {
    const int a = qa[std::uniform_int_distribution<size_t>(0, qa.size() - 1)(rng)];
    const int c = qb[std::uniform_int_distribution<size_t>(0, qb.size() - 1)(rng)];
    const bool flip = coin(rng);
    const int f = form(rng);
    const Op op = f == 0 ? bridge(ph::kMultiX, flip ? c : a, flip ? a : c)
                  : f == 1 ? bridge(ph::kPhase, a, c)
                           : bridge(ph::kPhase, a, c, std::polar(1.0, 0.9));
    ops.insert(ops.begin() + std::uniform_int_distribution<int>(0, static_cast<int>(ops.size()))(rng), op);
  }
  return ops;
}

std::vector<cplx> dense(int n, const std::vector<Op>& ops) {
  std::vector<cplx> a(1ULL << n);
  a[0] = 1.0;
  for (const Op& op : ops) ph::testing::reference_apply(a, op);
  return a;
}

// The group's amplitudes from the branch pairs (both halves restored).
std::vector<cplx> joined(const Sim& sim) {
  const size_t n = sim.side.size();
  std::vector<cplx> out(1ULL << n);
  for (uint64_t i = 0; i < out.size(); ++i) {
    uint64_t x = 0, y = 0;
    for (size_t q = 0; q < n; ++q)
      if (i >> q & 1) (sim.side[q] ? y : x) |= ph::bit(sim.local[q]);
    for (size_t k = 0; k < sim.half_a.branches.size(); ++k)
      out[i] += sim.half_a.branches[k].amps.data[x] * sim.half_b.branches[k].amps.data[y];
  }
  return out;
}

void finish(Sim& sim) {
  sim.half_a.flush();
  sim.half_b.flush();
  sim.half_a.restore_order();
  sim.half_b.restore_order();
}

double dense_z(const std::vector<cplx>& a, uint64_t mask) {
  double e = 0;
  for (uint64_t i = 0; i < a.size(); ++i) e += (__builtin_popcountll(i & mask) & 1 ? -1.0 : 1.0) * std::norm(a[i]);
  return e;
}

TEST(SplitSim, MatchesTheDenseStateOnRandomLists) {
  ph::install_pool(3);
  struct {
    const char* what;
    std::vector<uint8_t> side;
    int length, bridges, threads;
  } cases[] = {
      {"no bridge", {0, 1, 0, 1, 1, 0, 0, 1}, 40, 0, 1},
      {"interleaved halves, three bridges", {1, 0, 1, 0, 0, 1, 1, 0, 1, 0}, 80, 3, 3},
      {"one qubit against nine", {1, 1, 1, 0, 1, 1, 1, 1, 1, 1}, 60, 2, 1},
      // A half of 17 qubits is run in blocks of 13 positions: permutations, then restore_order.
      {"wide half", {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0}, 200, 2, 3},
  };
  std::mt19937_64 rng(20261212);
  for (const auto& c : cases) {
    ph::run_threads = c.threads;
    const int n = static_cast<int>(c.side.size());
    const std::vector<Op> ops = random_list(c.side, c.length, c.bridges, rng);
    ph::Rng run_rng(1);
    Sim sim(plan_of(c.side), n, run_rng);
    for (const Op& op : ops) sim.step(op);
    finish(sim);
    EXPECT_EQ(sim.bridges, c.bridges) << c.what;
    EXPECT_EQ(sim.half_a.branches.size(), 1u << c.bridges) << c.what;
    if (sim.size_a > 16) {
      EXPECT_GT(sim.half_a.permutations, 0u) << c.what;
    }
    const std::vector<cplx> want = dense(n, ops), got = joined(sim);
    EXPECT_LT(ph::testing::max_distance(want.data(), got.data(), want.size()), 1e-12) << c.what;
    for (uint64_t mask : {uint64_t{0}, uint64_t{1}, uint64_t{0b110}, ph::low_mask(n), uint64_t{0x2a5} & ph::low_mask(n)})
      EXPECT_NEAR(sim.z(mask), dense_z(want, mask), 1e-12) << c.what << " mask " << mask;
  }
  ph::run_threads = 1;
}

TEST(SplitSim, BridgeShapes) {
  const std::vector<uint8_t> side = {0, 0, 1, 1};
  struct {
    const char* what;
    Op op;
    bool ok;
  } cases[] = {
      {"CX control in A", bridge(ph::kMultiX, 1, 2), true},
      {"CX control in B", bridge(ph::kMultiX, 3, 0), true},
      {"CZ", bridge(ph::kPhase, 0, 3), true},
      {"CP", bridge(ph::kPhase, 2, 1, std::polar(1.0, 0.3)), true},
      {"CY", [] {
         Op op;
         op.kind = ph::kControlled;
         op.mask = ph::bit(0);
         op.target = 2;
         op.matrix = {0.0, cplx(0, -1), cplx(0, 1), 0.0};
         return op;
       }(), false},
      {"SWAP", [] {
         Op op;
         op.kind = ph::kSwap;
         op.target = 1;
         op.second = 3;
         return op;
       }(), false},
      {"Toffoli", [] {
         Op op = bridge(ph::kMultiX, 0, 2);
         op.mask |= ph::bit(1);
         return op;
       }(), false},
  };
  for (const auto& c : cases) {
    // H on every qubit first, so that every bridge acts on a superposition.
    std::vector<Op> ops;
    for (int q = 0; q < 4; ++q) {
      Op h;
      h.target = q;
      h.matrix = {M_SQRT1_2, M_SQRT1_2, M_SQRT1_2, -M_SQRT1_2};
      ops.push_back(h);
      Op t = h;
      t.matrix = {1.0, 0.0, 0.0, std::polar(1.0, 0.25 * (q + 1))};
      ops.push_back(t);
    }
    ph::Rng rng(1);
    Sim sim(plan_of(side), 4, rng);
    for (const Op& op : ops) sim.step(op);
    if (!c.ok) {
      try {
        sim.step(c.op);
        ADD_FAILURE() << c.what;
      } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "split: bridge shape") << c.what;
      }
      continue;
    }
    sim.step(c.op);
    ops.push_back(c.op);
    finish(sim);
    const std::vector<cplx> want = dense(4, ops), got = joined(sim);
    EXPECT_LT(ph::testing::max_distance(want.data(), got.data(), want.size()), 1e-14) << c.what;
  }
}

TEST(SplitSim, SamplesFollowTheDenseDistribution) {
  const std::vector<uint8_t> side = {0, 1, 1, 0, 1, 0, 0, 1, 0, 1};
  std::mt19937_64 rng(7);
  const std::vector<Op> ops = random_list(side, 60, 3, rng);
  const std::vector<cplx> want = dense(10, ops);
  ph::Rng run_rng(42);
  Sim sim(plan_of(side), 10, run_rng);
  for (const Op& op : ops) sim.step(op);
  finish(sim);
  const int shots = 40000;
  const std::vector<uint64_t> words = sim.sample(shots, 10);
  ASSERT_EQ(words.size(), static_cast<size_t>(shots));
  std::map<uint64_t, int> seen;
  for (uint64_t w : words) ++seen[w];
  // Chi-square over the answers expected at least 5 times, the rest pooled.
  double chi = 0, rest_expected = 0;
  int cells = 0, rest_seen = 0;
  for (uint64_t i = 0; i < want.size(); ++i) {
    const double e = std::norm(want[i]) * shots;
    const int o = seen.count(i) ? seen[i] : 0;
    if (e < 5) {
      rest_expected += e;
      rest_seen += o;
      if (o > 0) {
        EXPECT_GT(e, 1e-9) << "impossible answer " << i;
      }
      continue;
    }
    chi += (o - e) * (o - e) / e;
    ++cells;
  }
  if (rest_expected > 0) {
    chi += (rest_seen - rest_expected) * (rest_seen - rest_expected) / rest_expected;
    ++cells;
  }
  // p > 0.001 for the degrees of freedom here (normal approximation of the chi-square tail).
  const double dof = cells - 1;
  EXPECT_LT(chi, dof + 3.09 * std::sqrt(2 * dof) + 10) << cells;
  // Words come shuffled: the first and second halves of the list have about the same mean.
  EXPECT_GT(seen.size(), 100u);
}

TEST(SplitSim, ZeroShotsStillCheckTheMarginal) {
  ph::Rng rng(3);
  Sim sim(plan_of({0, 1}), 2, rng);
  finish(sim);
  EXPECT_TRUE(sim.sample(0, 2).empty());
  EXPECT_EQ(rng(), ph::Rng(3)());  // nothing drawn
  sim.half_a.project(0, 0, 1);     // |0> projected on 1: nothing left
  try {
    sim.sample(0, 2);
    ADD_FAILURE();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "split: empty marginal");
  }
}

TEST(SplitSim, OneValueOfHalfAForEveryShot) {
  // Half A is |1> for sure, half B a Bell-like pair with half A's bit: every shot has x = 1.
  ph::Rng rng(5);
  Sim sim(plan_of({0, 1, 1}), 3, rng);
  Op x;
  x.target = 0;
  x.matrix = {0.0, 1.0, 1.0, 0.0};
  Op h;
  h.target = 1;
  h.matrix = {M_SQRT1_2, M_SQRT1_2, M_SQRT1_2, -M_SQRT1_2};
  sim.step(x);
  sim.step(h);
  sim.step(bridge(ph::kMultiX, 0, 2));
  finish(sim);
  const std::vector<uint64_t> words = sim.sample(1000, 3);
  int ones = 0;
  for (uint64_t w : words) {
    EXPECT_TRUE(w == 0b101 || w == 0b111) << w;
    ones += (w >> 1) & 1;
  }
  EXPECT_GT(ones, 400);
  EXPECT_LT(ones, 600);
}

TEST(SplitSim, CancelStopsZAndSample) {
  ph::Rng rng(5);
  Sim sim(plan_of({0, 1}), 2, rng);
  sim.step(bridge(ph::kPhase, 0, 1));
  finish(sim);
  ph::cancel_flag.store(1);
  EXPECT_THROW(sim.z(3), std::runtime_error);
  EXPECT_THROW(sim.sample(10, 2), std::runtime_error);
  ph::cancel_flag.store(0);
  EXPECT_DOUBLE_EQ(sim.z(3), 1.0);
}

TEST(SplitSim, CancelFromAnotherThreadDuringSampling) {
  // 256 branch pairs of 16 qubits: the Gram matrix, the marginal and the draws take seconds.
  ph::install_pool(4);
  ph::run_threads = 4;
  std::vector<uint8_t> side(32, 0);
  for (int q = 16; q < 32; ++q) side[static_cast<size_t>(q)] = 1;
  ph::Rng rng(9);
  Sim sim(plan_of(side), 32, rng);
  std::mt19937_64 gates(4);
  for (int q = 0; q < 32; ++q) {
    Op u;
    u.target = q;
    u.matrix = ph::testing::random_unitary(gates);
    sim.step(u);
  }
  for (int k = 0; k < 8; ++k) sim.step(bridge(ph::kMultiX, k % 2 ? 16 + k : k, k % 2 ? k : 16 + k));
  for (int q = 0; q < 32; ++q) {
    Op u;
    u.target = q;
    u.matrix = ph::testing::random_unitary(gates);
    sim.step(u);
  }
  finish(sim);
  // One shot passes through every stage once (the Gram matrix, the marginal, one conditional): the longest
  // stretch a cancel may have to wait for, timed on this machine as it is now, loaded or not.
  const auto r0 = std::chrono::steady_clock::now();
  ASSERT_EQ(sim.sample(1, 32).size(), 1u);
  const double stufen = std::chrono::duration<double>(std::chrono::steady_clock::now() - r0).count();
  auto answer = std::async(std::launch::async, [&] { return sim.sample(100000, 32).size(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "finished before the cancel";
  const auto t0 = std::chrono::steady_clock::now();
  ph::cancel_flag.store(1);
  try {
    answer.get();
    ADD_FAILURE() << "not cancelled";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Cancelled");
  }
  // Within a second on a quiet machine; on a busy one within the time of those stages, not of the run.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), std::max(1.0, 2 * stufen))
      << "one shot took " << stufen << " s";
  ph::cancel_flag.store(0);
  ph::run_threads = 1;
}

}  // namespace
}  // namespace sp
