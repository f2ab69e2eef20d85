// Pair fusion: the 4x4 matrices of single operations, the cost model's choices, and runs that keep their
// effect (checked with the processor's kernel on a small state).
#include "gpu/pair_fusion.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>

#include "core/compile.h"
#include "core/kernel.h"
#include "gpu/gpu_testhilfe.h"

namespace ph {
namespace {

using testing::gate;

// The run applied to a random 4-qubit state: kind 13 by its matrix, the rest by the processor's kernel.
std::vector<cplx> apply(const std::vector<Op>& run) {
  std::mt19937_64 rng(1);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<cplx> v(16);
  for (cplx& x : v) x = {u(rng), u(rng)};
  for (const Op& op : run) {
    if (op.kind != kPair) {
      kernel(v.data(), op, 0, op.kind <= kMultiX ? 8 : 16);
      continue;
    }
    std::vector<cplx> out(16);
    for (int i = 0; i < 16; ++i) {
      const int p = ((i >> op.target) & 1) + 2 * ((i >> op.second) & 1);
      const int base = i & ~(1 << op.target) & ~(1 << op.second);
      for (int c = 0; c < 4; ++c) {
        const int j = base | ((c & 1) << op.target) | ((c >> 1) << op.second);
        out[i] += (*op.matrix4)[4 * p + c] * v[j];
      }
    }
    v = out;
  }
  return v;
}

double distance(const std::vector<cplx>& a, const std::vector<cplx>& b) {
  double d = 0;
  for (size_t i = 0; i < a.size(); ++i) d = std::max(d, std::abs(a[i] - b[i]));
  return d;
}

TEST(PairFusion, MatricesOfSingleOperations) {
  const std::array<cplx, 16> cx = pair_matrix(gate("CX", {0, 1}), 0, 1);  // control q0, target q1
  // Basis p = (bit q0) + 2 (bit q1): |q0=1,q1=0> (p = 1) goes to p = 3.
  EXPECT_EQ(cx[4 * 3 + 1], cplx(1, 0));
  EXPECT_EQ(cx[4 * 0 + 0], cplx(1, 0));
  EXPECT_EQ(cx[4 * 1 + 3], cplx(1, 0));
  const std::array<cplx, 16> sw = pair_matrix(gate("SWAP", {2, 0}), 0, 2);
  EXPECT_EQ(sw[4 * 2 + 1], cplx(1, 0));
  EXPECT_THROW(pair_matrix(gate("CX", {0, 3}), 0, 1), std::invalid_argument);
  try {
    Op m;
    m.kind = kMark;
    pair_matrix(m, 0, 1);
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Pair fusion: unsupported gate");
  }
  try {
    pair_matrix(gate("CCX", {0, 1, 2}), 0, 1);
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Pair fusion: gate outside the pair");
  }
}

TEST(PairFusion, CostModelChoices) {
  // Two layers of general one-qubit gates and CX on one pair: one 4x4 operation.
  std::vector<Op> run = {gate("U", {0}, {0.1, 0.2, 0.3}), gate("U", {1}, {0.4, 0.5, 0.6}), gate("CX", {0, 1}),
                         gate("H", {3}),
                         gate("U", {0}, {0.7, 0.2, 0.3}), gate("U", {1}, {0.4, 0.8, 0.6}), gate("CX", {1, 0})};
  const std::vector<cplx> want = apply(run);
  std::vector<Op> once = {run[0], run[1], run[2], run[3]};
  merge_pairs(run, 20, false);
  ASSERT_EQ(run.size(), 2u);
  EXPECT_EQ(run[0].kind, kPair);
  EXPECT_LT(distance(apply(run), want), 1e-14);
  // One layer only: the fused cost with the penalty on the rest exceeds the margin, so nothing changes.
  merge_pairs(once, 20, false);
  EXPECT_EQ(once.size(), 4u);

  // Only diagonal operations: never fused (they go to a diagonal table).
  run = {gate("RZ", {0}, {0.3}), gate("CZ", {0, 1}), gate("T", {1})};
  merge_pairs(run, 20, false);
  EXPECT_EQ(run.size(), 3u);

  // A diagonal product of non-diagonal operations, wide state: three commuting diagonal operations.
  run = {gate("CX", {0, 1}), gate("RZ", {1}, {0.7}), gate("CX", {0, 1}), gate("X", {0}), gate("X", {0})};
  const std::vector<cplx> want3 = apply(run);
  merge_pairs(run, 20, false);
  ASSERT_EQ(run.size(), 3u);
  EXPECT_EQ(run[2].kind, kPhase);
  EXPECT_LT(distance(apply(run), want3), 1e-14);
  // The same below the width limit of diagonal pair blocks: left alone.
  run = {gate("CX", {0, 1}), gate("RZ", {1}, {0.7}), gate("CX", {0, 1}), gate("X", {0}), gate("X", {0})};
  merge_pairs(run, 12, false);
  EXPECT_EQ(run.size(), 5u);

  // A cheap block (two CX) below the limit: kept as it is.
  run = {gate("CX", {0, 1}), gate("CX", {1, 0})};
  merge_pairs(run, 12, false);
  EXPECT_EQ(run.size(), 2u);
}

TEST(PairFusion, RandomRunsKeepTheirEffect) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(0, 6);
  const char* two[] = {"CX", "CZ", "SWAP", "CP"};
  int fused = 0;
  for (int rep = 0; rep < 200; ++rep) {
    std::vector<Op> run;
    for (int k = 0; k < 12; ++k) {
      const int a = static_cast<int>(rng() % 4), b = (a + 1 + static_cast<int>(rng() % 3)) % 4;
      switch (rng() % 4) {
        case 0: run.push_back(gate("U", {a}, {u(rng), u(rng), u(rng)})); break;
        case 1: run.push_back(gate("RZ", {a}, {u(rng)})); break;
        case 2: {
          const std::string name = two[rng() % 4];
          run.push_back(name == "CP" ? gate(name, {a, b}, {u(rng)}) : gate(name, {a, b}));
          break;
        }
        default: run.push_back(gate("CCX", {a, b, (b + 1) % 4 == a ? (b + 2) % 4 : (b + 1) % 4}));
      }
    }
    const std::vector<cplx> want = apply(run);
    merge_pairs(run, 20, rep % 2 == 1);
    EXPECT_LT(distance(apply(run), want), 1e-12) << rep;
    for (const Op& op : run) fused += op.kind == kPair;
  }
  EXPECT_GT(fused, 20);  // the runs do exercise the fusion
}

}  // namespace
}  // namespace ph
