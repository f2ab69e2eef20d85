#include "core/sweep_order.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/compile.h"
#include "core/ops_testhilfe.h"
#include "core/state.h"
#include "core/sweep_plan.h"

namespace ph::blk {
namespace {

Op gate(const std::string& name, std::vector<int> wires, std::vector<double> params = {}) {
  return compile(Gate{name, std::move(wires), std::move(params), -1, 0, 0});
}

// Layers of one-position gates on every position and a CZ brickwork, as random circuits have them.
std::vector<Op> brickwork(int bits, int layers, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> angle(0.0, 6.28);
  const char* names[] = {"RX", "RY", "U"};
  std::vector<Op> ops;
  for (int layer = 0; layer < layers; ++layer) {
    for (int q = 0; q < bits; ++q) ops.push_back(gate(names[rng() % 3], {q}, {angle(rng), angle(rng), angle(rng)}));
    for (int q = layer % 2; q + 1 < bits; q += 2) ops.push_back(gate("CZ", {q, q + 1}));
  }
  return ops;
}

// The reordered run keeps, position by position, the order of the operations touching it, keeps the
// steps of their own between the same operations, and gives the same state; on a brickwork it needs
// fewer sweeps.
TEST(SweepOrder, KeepsEveryPositionsOrderAndNeedsFewerSweeps) {
  std::mt19937_64 rng(3);
  constexpr int kBits = 10;
  struct Case {
    const char* what;
    std::vector<Op> run;
  };
  std::vector<Case> cases{{"brickwork", brickwork(kBits, 6, rng)}};
  {
    std::vector<Op> run = brickwork(kBits, 3, rng);
    run.insert(run.begin() + 20, gate("CX", {2, 7}));  // a step of its own in the middle
    run.push_back(gate("SWAP", {1, 8}));
    const std::vector<Op> more = brickwork(kBits, 2, rng);
    run.insert(run.end(), more.begin(), more.end());
    cases.push_back({"with controlled gates and exchanges", run});
  }
  {
    std::vector<Op> run = brickwork(kBits, 2, rng);
    Op table;
    table.kind = kDiagonal;
    auto d = std::make_shared<std::vector<double>>(2 * (size_t{1} << kBits));
    for (size_t j = 0; j < d->size() / 2; ++j) (*d)[j] = (j % 3) ? 1.0 : -1.0;
    table.diagonal = d;
    run.push_back(table);
    const std::vector<Op> more = brickwork(kBits, 2, rng);
    run.insert(run.end(), more.begin(), more.end());
    cases.push_back({"with a diagonal table", run});
  }
  for (const Case& c : cases) {
    const std::vector<Op> ordered = order_for_sweeps(c.run.data(), c.run.size(), 3, 3);
    ASSERT_EQ(ordered.size(), c.run.size()) << c.what;
    // Per position, the sequence of operations touching it (the whole-block kinds touch every one) is
    // unchanged.
    auto sequence = [&](const std::vector<Op>& list, int p) {
      std::vector<const Op*> seq;
      for (const Op& op : list) {
        const bool whole = op.kind == kDiagonal || op.kind == kControlled || op.kind == kMultiX || op.kind == kSwap;
        if (whole || (op_positions(op, ~uint64_t{0}) >> p & 1)) seq.push_back(&op);
      }
      return seq;
    };
    auto same_op = [](const Op& x, const Op& y) {
      return x.kind == y.kind && x.target == y.target && x.second == y.second && x.mask == y.mask &&
             x.matrix == y.matrix && x.phase == y.phase && x.diagonal == y.diagonal;
    };
    for (int p = 0; p < kBits; ++p) {
      const auto a = sequence(c.run, p), b = sequence(ordered, p);
      ASSERT_EQ(a.size(), b.size()) << c.what << " position " << p;
      for (size_t k = 0; k < a.size(); ++k) EXPECT_TRUE(same_op(*a[k], *b[k])) << c.what << " position " << p << " op " << k;
    }
    const auto amps = testing::random_amplitudes(kBits, rng);
    State before(kBits), after(kBits);
    before.materialize();
    after.materialize();
    std::copy(amps.begin(), amps.end(), before.amps.data);
    std::copy(amps.begin(), amps.end(), after.amps.data);
    for (const Op& op : c.run) before.full(op);
    for (const Op& op : ordered) after.full(op);
    EXPECT_LT(testing::max_distance(before.amps.data, after.amps.data, before.size()), 1e-13) << c.what;
    EXPECT_LT((plan_steps<8, 3>(ordered.data(), ordered.size(), kBits).size()),
              (plan_steps<8, 3>(c.run.data(), c.run.size(), kBits).size()))
        << c.what;
  }
}

}  // namespace
}  // namespace ph::blk
