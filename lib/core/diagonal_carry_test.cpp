/*
 * Checks which matrices give up their diagonal in carry_diagonals() and that the run still has the
 * same effect. The first test reads the split from the ones on the diagonal, then applies the
 * original and the carried run to equal random states and compares amplitudes. The second checks
 * the columns of a pair block directly against the diagonals it should have taken over.
 */
#include "core/diagonal_carry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/compile.h"
#include "core/ops_testhilfe.h"
#include "core/state.h"

namespace ph::blk {
namespace {

// The -1 stands for a gate without a condition.
Op gate(const std::string& name, std::vector<int> wires, std::vector<double> params = {}) {
  return compile(Gate{name, std::move(wires), std::move(params), -1, 0, 0});
}

// Exact comparison is right here, because a split writes the ones as constants instead of
// computing them.
bool unit_diagonal(const Op& op) { return op.matrix[0] == cplx(1.0, 0.0) && op.matrix[3] == cplx(1.0, 0.0); }

// Which matrices hand their diagonal on (the rest keep theirs, possibly with a diagonal taken over),
// and the carried run against the original one operation at a time on a small state.
TEST(DiagonalCarry, SplitsWhereALaterOperationTakesOver) {
  struct Case {
    const char* what;
    std::vector<Op> run;
    std::vector<bool> unit;  // per operation: ones on the diagonal after the carry
  };
  // The flag of an operation that is not a kMatrix is never read. In the near-zero case the
  // diagonal entry of RX(3.13) is cos(1.565), about 0.006 and below kCarryMin = 1/64, so the
  // matrix stays whole.
  const std::vector<Case> cases{
      {"chain on one position, the last keeps its diagonal",
       {gate("RX", {0}, {0.3}), gate("RY", {0}, {1.1}), gate("U", {0}, {0.4, 0.2, 0.9})},
       {true, true, false}},
      {"phases, diagonal gates and other positions let it pass",
       {gate("U", {1}, {0.7, 0.1, 0.5}), gate("CZ", {1, 2}), gate("RZ", {1}, {0.8}), gate("RX", {2}, {0.2}),
        gate("RY", {1}, {0.6})},
       {true, false, false, false, false}},
      {"a controlled gate on the position stops it",
       {gate("RY", {0}, {0.5}), gate("CX", {1, 0}), gate("RX", {0}, {0.9})},
       {false, false, false}},
      {"an exchange stops it",
       {gate("RY", {0}, {0.5}), gate("SWAP", {0, 1}), gate("RX", {0}, {0.9})},
       {false, false, false}},
      {"a diagonal entry near zero is not divided by",
       {gate("RX", {0}, {3.13}), gate("RY", {0}, {0.4})},
       {false, false}},
      {"nothing to carry", {gate("H", {0}), gate("H", {1})}, {false, false}},
  };
  std::mt19937_64 rng(5);
  for (const Case& c : cases) {
    const std::vector<Op> carried = carry_diagonals(c.run.data(), c.run.size());
    // An empty result means that nothing was carried and the original run stands.
    const std::vector<Op>& used = carried.empty() ? c.run : carried;
    ASSERT_EQ(used.size(), c.run.size()) << c.what;
    for (size_t k = 0; k < used.size(); ++k) {
      if (used[k].kind == kMatrix) {
        EXPECT_EQ(unit_diagonal(used[k]), c.unit[k]) << c.what << " op " << k;
      }
    }
    // Three qubits, so eight amplitudes; a lost phase shows as well as a lost magnitude.
    const auto a = testing::random_amplitudes(3, rng);
    State plain(3), split(3);
    plain.materialize();
    split.materialize();
    std::copy(a.begin(), a.end(), plain.amps.data);
    std::copy(a.begin(), a.end(), split.amps.data);
    for (const Op& op : c.run) plain.full(op);
    for (const Op& op : used) split.full(op);
    EXPECT_LT(testing::max_distance(plain.amps.data, split.amps.data, 8), 1e-14) << c.what;
  }
}

// A pair block takes over the diagonals carried to both its positions (columns scaled).
TEST(DiagonalCarry, PairBlockTakesBothDiagonals) {
  // The CZ commutes with diagonals, so both carried ones pass it and reach the pair block.
  const std::vector<Op> run{gate("U", {0}, {0.7, 0.1, 0.5}), gate("RX", {1}, {0.4}), gate("CZ", {0, 1})};
  Op pair;
  pair.kind = kPair;
  pair.target = 0;
  pair.second = 1;
  // Not a unitary, which does not matter since only columns are scaled; all 16 entries differ, so
  // a mixed-up column shows.
  auto m = std::make_shared<std::array<cplx, 16>>();
  for (int r = 0; r < 4; ++r)
    for (int j = 0; j < 4; ++j) (*m)[static_cast<size_t>(4 * r + j)] = cplx(r + 1.0, j - 0.5);
  pair.matrix4 = m;
  std::vector<Op> with_pair = run;
  with_pair.push_back(pair);
  const std::vector<Op> carried = carry_diagonals(with_pair.data(), with_pair.size());
  ASSERT_EQ(carried.size(), 4u);
  EXPECT_TRUE(unit_diagonal(carried[0]));
  EXPECT_TRUE(unit_diagonal(carried[1]));
  // Column j takes d0[j & 1] * d1[j >> 1]: column 2 takes d0[0] * d1[1]. `m` is still the
  // reference, so the carry must have scaled a copy.
  const cplx d0[2] = {run[0].matrix[0], run[0].matrix[3]}, d1[2] = {run[1].matrix[0], run[1].matrix[3]};
  for (int r = 0; r < 4; ++r)
    for (int j = 0; j < 4; ++j)
      EXPECT_LT(std::abs((*carried[3].matrix4)[static_cast<size_t>(4 * r + j)] -
                         (*m)[static_cast<size_t>(4 * r + j)] * d0[j & 1] * d1[j >> 1]),
                1e-15);
}

}  // namespace
}  // namespace ph::blk
