#include "core/sparse.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/compile.h"
#include "core/state.h"
#include "core/ops_testhilfe.h"

namespace ph {
namespace {

Op op_of(const char* name, std::vector<int> wires, std::vector<double> params = {}) {
  Gate g;
  g.name = name;
  g.wires = std::move(wires);
  g.params = std::move(params);
  return compile(g);
}

TEST(Sparse, HadamardTwiceReturnsToOneEntry) {
  Sparse s(16);
  ASSERT_TRUE(s.apply(op_of("H", {2})));
  ASSERT_EQ(s.amplitudes.size(), 2u);
  EXPECT_NEAR(s.amplitudes.at(0).real(), 1.0 / std::sqrt(2.0), 1e-15);
  EXPECT_NEAR(s.amplitudes.at(4).real(), 1.0 / std::sqrt(2.0), 1e-15);
  ASSERT_TRUE(s.apply(op_of("H", {2})));
  ASSERT_EQ(s.amplitudes.size(), 1u);
  EXPECT_NEAR(s.amplitudes.at(0).real(), 1.0, 1e-15);
}

TEST(Sparse, RefusalsLeaveTheMapAsItWas) {
  Sparse s(8);
  ASSERT_TRUE(s.apply(op_of("H", {0})));
  const auto before = s.amplitudes;
  Op cond = op_of("X", {1});
  cond.cond_bit = 0;
  Op diag;
  diag.kind = kDiagonal;
  for (const Op& op : {cond, op_of("DIFFUSE", {}), op_of("M", {0, 0}), op_of("RESET", {0}),
                       op_of("BITFLIP", {0}, {0.1}), op_of("PHASEFLIP", {0}, {0.1}), op_of("DAMP", {0}, {0.1}), diag}) {
    EXPECT_FALSE(s.apply(op)) << op.kind;
    EXPECT_EQ(s.amplitudes, before);
  }
}

TEST(Sparse, CapAndGrowth) {
  Sparse one(1);
  // The growth check counts a partner that is not yet stored even when the old entry would vanish, so
  // the matrix form of X is refused at cap 1 while the exchange form (kind 2) moves the entry.
  EXPECT_FALSE(one.apply(op_of("X", {3})));
  Op flip;
  flip.kind = kMultiX;
  flip.target = 3;
  EXPECT_TRUE(one.apply(flip));
  EXPECT_EQ(one.amplitudes.count(8), 1u);
  EXPECT_FALSE(one.apply(op_of("H", {0})));  // would need two entries
  EXPECT_EQ(one.amplitudes.size(), 1u);
  EXPECT_TRUE(one.apply(op_of("T", {3})));  // diagonal: never grows
  EXPECT_TRUE(one.apply(op_of("CZ", {3, 0})));
  Gate mark;
  mark.name = "MARK";
  mark.marked = 5;
  EXPECT_TRUE(one.apply(compile(mark)));  // index not in the map: unchanged
  EXPECT_EQ(one.amplitudes.size(), 1u);
  mark.marked = 8;
  const cplx was = one.amplitudes.at(8);
  EXPECT_TRUE(one.apply(compile(mark)));
  EXPECT_EQ(one.amplitudes.at(8), -was);

  Sparse four(4);
  EXPECT_TRUE(four.apply(op_of("H", {0})));
  EXPECT_TRUE(four.apply(op_of("H", {1})));
  EXPECT_FALSE(four.apply(op_of("H", {2})));
  EXPECT_EQ(four.amplitudes.size(), 4u);
  // A controlled gate counts only the entries whose controls are set.
  EXPECT_TRUE(four.apply(op_of("CY", {3, 2})));
}

// Random sequences on the sparse form give the dense state's amplitudes.
TEST(Sparse, AgreesWithTheDenseState) {
  std::mt19937_64 rng(2);
  for (int round = 0; round < 20; ++round) {
    const int n = 6;
    Sparse s(1ULL << n);
    State d(n);
    d.materialize();
    d.amps.data[0] = 1.0;
    for (int k = 0; k < 25; ++k) {
      const Op op = testing::random_op(n, rng);
      ASSERT_TRUE(s.apply(op));
      d.full(op);
    }
    for (uint64_t i = 0; i < d.size(); ++i) {
      const auto it = s.amplitudes.find(i);
      const cplx a = it == s.amplitudes.end() ? cplx(0.0, 0.0) : it->second;
      ASSERT_LT(std::abs(a - d.amps.data[i]), 1e-13) << i;
    }
  }
}

TEST(Sparse, ControlledDiagonalActsOnlyWhereControlsAreSet) {
  Sparse s(8);
  ASSERT_TRUE(s.apply(op_of("H", {0})));
  Op cs;
  cs.kind = kControlled;
  cs.target = 1;
  cs.mask = bit(0);
  cs.matrix = {cplx(0.0, 1.0), 0.0, 0.0, 1.0};
  ASSERT_TRUE(s.apply(cs));
  EXPECT_NEAR(s.amplitudes.at(0).real(), 1.0 / std::sqrt(2.0), 1e-15);  // control 0: untouched
  EXPECT_NEAR(s.amplitudes.at(1).imag(), 1.0 / std::sqrt(2.0), 1e-15);
}

}  // namespace
}  // namespace ph
