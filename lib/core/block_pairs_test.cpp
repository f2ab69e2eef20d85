#include "core/block_pairs.h"

#include <gtest/gtest.h>

#include <random>

#include "core/compile.h"
#include "core/ops_testhilfe.h"

namespace ph::blk {
namespace {

using testing::max_distance;
using testing::random_amplitudes;
using testing::random_unitary;
using testing::reference_apply;

// Kinds 0 to 5 from their definitions, kind 13 as its 4x4 matrix on (target, second).
void apply(std::vector<cplx>& a, const Op& op) {
  if (op.kind != kPair) return reference_apply(a, op);
  const uint64_t t = bit(op.target), s = bit(op.second);
  const auto& m = *op.matrix4;
  for (uint64_t i = 0; i < a.size(); ++i) {
    if (i & (t | s)) continue;
    const uint64_t at[4] = {i, i | t, i | s, i | t | s};
    cplx in[4], out[4] = {};
    for (int k = 0; k < 4; ++k) in[k] = a[at[k]];
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) out[r] += m[static_cast<size_t>(4 * r + c)] * in[c];
    for (int k = 0; k < 4; ++k) a[at[k]] = out[k];
  }
}

Op one(int q, const std::array<cplx, 4>& m) {
  Op op;
  op.target = q;
  op.matrix = m;
  return op;
}

Op cz(int a, int b) {
  Op op;
  op.kind = kPhase;
  op.mask = bit(a) | bit(b);
  op.phase = -1.0;
  return op;
}

// The fused run must act as the original one; returns the fused run.
std::vector<Op> fused_and_checked(const std::vector<Op>& ops, int n, std::mt19937_64& rng) {
  std::vector<Op> fused = fuse_pair_blocks(ops.data(), ops.size());
  const std::vector<Op>& run = fused.empty() ? ops : fused;
  std::vector<cplx> want = random_amplitudes(n, rng), got = want;
  for (const Op& op : ops) apply(want, op);
  for (const Op& op : run) apply(got, op);
  EXPECT_LT(max_distance(want.data(), got.data(), want.size()), 1e-13);
  return fused;
}

int count_pairs(const std::vector<Op>& run) {
  int k = 0;
  for (const Op& op : run) k += op.kind == kPair;
  return k;
}

TEST(PairBlocks, PayingBlocksBecomeOneMatrixInPlace) {
  std::mt19937_64 rng(5);
  auto u = [&] { return random_unitary(rng); };
  // General matrices around a CZ, then more on the same pair and a swap: one 4x4 operation, placed
  // where the CZ was, after the untouched operation on position 2 that came first.
  std::vector<Op> ops = {one(2, u()), one(0, u()), one(1, u()), cz(0, 1), one(1, u()), one(0, u())};
  Op swap;
  swap.kind = kSwap;
  swap.target = 1;
  swap.second = 0;
  ops.push_back(swap);
  ops.push_back(one(2, u()));
  const std::vector<Op> fused = fused_and_checked(ops, 3, rng);
  ASSERT_EQ(fused.size(), 3u);
  EXPECT_EQ(fused[0].kind, kMatrix);
  EXPECT_EQ(fused[1].kind, kPair);
  EXPECT_EQ(fused[1].target, 0);
  EXPECT_EQ(fused[1].second, 1);
  EXPECT_EQ(fused[2].target, 2);
}

TEST(PairBlocks, CheapOrBrokenBlocksStay) {
  std::mt19937_64 rng(7);
  const double c = std::cos(0.3), s = std::sin(0.3);
  const std::array<cplx, 4> ry = {c, -s, s, c};
  // Two real matrices and a CZ cost less than a 4x4 product: nothing changes.
  EXPECT_TRUE(fused_and_checked({one(0, ry), one(1, ry), cz(0, 1)}, 2, rng).empty());
  // A diagonal table over the block ends every open block; what comes after starts new ones.
  Op table;
  table.kind = kDiagonal;
  auto d = std::make_shared<std::vector<double>>(16, 0.0);
  for (int k = 0; k < 8; ++k) (*d)[static_cast<size_t>(k)] = k % 3 == 0 ? -1.0 : 1.0;
  table.diagonal = d;
  std::vector<Op> ops = {one(0, random_unitary(rng)), one(1, random_unitary(rng)), table,
                         cz(0, 1), one(0, random_unitary(rng)), one(1, random_unitary(rng))};
  EXPECT_TRUE(fused_and_checked(ops, 3, rng).empty());
  // An operation on three positions (a Toffoli) closes the blocks it touches.
  Op ccx;
  ccx.kind = kMultiX;
  ccx.target = 2;
  ccx.mask = bit(0) | bit(1);
  ops = {one(0, random_unitary(rng)), one(1, random_unitary(rng)), cz(0, 1), ccx,
         one(0, random_unitary(rng)), one(1, random_unitary(rng)), cz(0, 1), one(0, random_unitary(rng)),
         one(1, random_unitary(rng))};
  const std::vector<Op> fused = fused_and_checked(ops, 3, rng);
  EXPECT_EQ(count_pairs(fused), 1);
  EXPECT_EQ(fused.size(), 5u);  // the first three stay: alone they cost less than a 4x4 product
}

// Random runs over a few positions: whatever the pass fuses, the effect stays.
TEST(PairBlocks, RandomRunsKeepTheirEffect) {
  std::mt19937_64 rng(11);
  int fused_runs = 0;
  for (int run = 0; run < 200; ++run) {
    std::vector<Op> ops;
    for (int k = 0; k < 30; ++k) ops.push_back(testing::random_op(4, rng));
    fused_runs += !fused_and_checked(ops, 4, rng).empty();
  }
  EXPECT_GT(fused_runs, 20);
}

}  // namespace
}  // namespace ph::blk
