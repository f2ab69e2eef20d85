#include "core/blocked.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "core/block_pairs.h"
#include "core/compile.h"
#include "core/isa.h"
#include "core/state.h"
#include "core/ops_testhilfe.h"
#include "core/workers.h"

namespace ph {
namespace {

using testing::max_distance;
using testing::random_amplitudes;
using testing::random_op;

struct Pair {
  State blocked;
  State single;
  explicit Pair(int n, std::mt19937_64& rng) : blocked(n), single(n) {
    const auto a = random_amplitudes(n, rng);
    blocked.materialize();
    single.materialize();
    std::copy(a.begin(), a.end(), blocked.amps.data);
    std::copy(a.begin(), a.end(), single.amps.data);
  }
  double distance() const { return max_distance(blocked.amps.data, single.amps.data, blocked.size()); }
};

// Runs of random operations through the engine, with their diagonals merged, against one operation at a
// time; on every instruction set and at one and eight threads.
TEST(Blocked, MatchesOneOperationAtATime) {
  if (pool() == nullptr) install_pool(8);
  std::mt19937_64 rng(21);
  for (int threads : {1, 8}) {
    run_threads = threads;
    for (Isa isa : {Isa::plain, Isa::avx2, Isa::avx512}) {
      if (!select_isa(isa)) continue;
      for (int n : {10, 14, 18, 22}) {
        const int bits = n < 17 ? n : 13;
        Pair p(n, rng);
        for (int run = 0; run < 3; ++run) {
          std::vector<Op> ops;
          for (int k = 0; k < 40; ++k) ops.push_back(random_op(bits, rng));
          for (const Op& op : ops) p.single.full(op);
          merge_diagonals(ops, bits);
          p.blocked.blocked(ops, 0, ops.size(), bits);
        }
        EXPECT_LT(p.distance(), 1e-12) << isa_name(isa) << " threads " << threads << " n " << n;
      }
    }
  }
  select_isa(best_isa());
  run_threads = 1;
}

// Long stretches of phases and diagonal matrices handed over unmerged (as the widest instruction set
// gets them) give the same state as one operation at a time.
TEST(Blocked, UnmergedDiagonalsMatchOneOperationAtATime) {
  if (pool() == nullptr) install_pool(8);
  std::mt19937_64 rng(23);
  for (int threads : {1, 8}) {
    run_threads = threads;
    for (Isa isa : {Isa::plain, Isa::avx2, Isa::avx512}) {
      if (!select_isa(isa)) continue;
      for (int n : {14, 20}) {
        const int bits = n < 17 ? n : 13;
        Pair p(n, rng);
        std::vector<Op> ops;
        for (int k = 0; k < 40; ++k) ops.push_back(random_op(bits, rng));
        for (const Op& op : ops) p.single.full(op);
        merge_diagonals(ops, bits, 1000);
        p.blocked.blocked(ops, 0, ops.size(), bits);
        EXPECT_LT(p.distance(), 1e-12) << isa_name(isa) << " threads " << threads << " n " << n;
      }
    }
  }
  select_isa(best_isa());
  run_threads = 1;
}

// Pair blocks (one-position matrices around two-position operations on one pair) on every placement
// of the pair in a sweep: both positions in the lanes, one in the lanes, both across, next to operations
// on other positions. The widest instruction set fuses them into 4x4 matrices; the state must match one
// operation at a time at every thread count.
TEST(Blocked, PairBlocksOnEveryPlacement) {
  if (pool() == nullptr) install_pool(8);
  std::mt19937_64 rng(29);
  const std::pair<int, int> placements[] = {{0, 1}, {1, 2}, {0, 2}, {0, 5}, {2, 9}, {4, 7}, {3, 12}, {12, 6}};
  for (int threads : {1, 8}) {
    run_threads = threads;
    for (Isa isa : {Isa::plain, Isa::avx2, Isa::avx512}) {
      if (!select_isa(isa)) continue;
      for (int n : {13, 18}) {
        const int bits = 13;
        Pair p(n, rng);
        std::vector<Op> ops;
        auto one = [&](int q) {
          Op op;
          op.target = q;
          op.matrix = testing::random_unitary(rng);
          ops.push_back(op);
        };
        for (const auto& [a, b] : placements) {
          Op cz;
          cz.kind = kPhase;
          cz.mask = bit(a) | bit(b);
          cz.phase = -1.0;
          Op cx;
          cx.kind = kMultiX;
          cx.target = b;
          cx.mask = bit(a);
          one(a);
          one(b);
          ops.push_back(cz);
          one(a);
          one(a != 11 && b != 11 ? 11 : 10);  // another position in between
          one(b);
          ops.push_back(cx);
          one(b);
        }
        ASSERT_FALSE(blk::fuse_pair_blocks(ops.data(), ops.size()).empty());
        for (const Op& op : ops) p.single.full(op);
        p.blocked.blocked(ops, 0, ops.size(), bits);
        EXPECT_LT(p.distance(), 1e-12) << isa_name(isa) << " threads " << threads << " n " << n;
      }
    }
  }
  select_isa(best_isa());
  run_threads = 1;
}

// The fused run gives the same bits at every thread count: each part fuses the same run the same way.
TEST(Blocked, PairBlocksGiveTheSameBitsAtEveryThreadCount) {
  if (pool() == nullptr) install_pool(8);
  std::mt19937_64 rng(31);
  const int n = 18, bits = 13;
  const std::vector<cplx> start = random_amplitudes(n, rng);
  std::vector<Op> ops;
  for (int layer = 0; layer < 4; ++layer) {
    for (int q = 0; q < bits; ++q) {
      Op op;
      op.target = q;
      op.matrix = testing::random_unitary(rng);
      ops.push_back(op);
    }
    for (int q = layer % 2; q + 1 < bits; q += 2) {
      Op cz;
      cz.kind = kPhase;
      cz.mask = bit(q) | bit(q + 1);
      cz.phase = -1.0;
      ops.push_back(cz);
    }
  }
  std::vector<cplx> first;
  for (int threads : {1, 3, 8}) {
    run_threads = threads;
    State s(n);
    s.materialize();
    std::copy(start.begin(), start.end(), s.amps.data);
    s.blocked(ops, 0, ops.size(), bits);
    if (first.empty()) first.assign(s.amps.data, s.amps.data + s.size());
    else EXPECT_EQ(std::memcmp(first.data(), s.amps.data, s.size() * sizeof(cplx)), 0) << threads;
  }
  run_threads = 1;
}

// The same runs on small blocks (every target form, from block sizes below the vector width up).
TEST(Blocked, SmallBlocksAndSubranges) {
  std::mt19937_64 rng(4);
  for (Isa isa : {Isa::plain, Isa::avx2, Isa::avx512}) {
    if (!select_isa(isa)) continue;
    for (int bits : {2, 3, 4, 5, 8}) {
      Pair p(9, rng);
      std::vector<Op> ops;
      for (int k = 0; k < 30; ++k) {
        Op op;
        if (bits >= 3) {
          op = random_op(bits, rng);
        } else {
          op.target = k % bits;
          op.matrix = testing::random_unitary(rng);
        }
        ops.push_back(op);
      }
      // Apply ops[5, 25) only.
      for (size_t k = 5; k < 25; ++k) p.single.full(ops[k]);
      std::vector<Op> merged = ops;
      p.blocked.blocked(merged, 5, 25, bits);
      EXPECT_LT(p.distance(), 1e-13) << isa_name(isa) << " bits " << bits;
    }
  }
  select_isa(best_isa());
}

// Layers of one-qubit gates of every matrix form (RX, RY, U, RZ, P, H) with CZ and CP brickwork between
// them: runs made only of operations that the engine groups into shared sweeps over register tiles,
// including real and complex diagonal tables, lone phases whose positions lie in the lanes, in the tile
// and outside it, and sweeps cut short by a fourth high position.
TEST(Blocked, LayeredRunsMatchOneOperationAtATime) {
  if (pool() == nullptr) install_pool(8);
  std::mt19937_64 rng(33);
  std::uniform_real_distribution<double> angle(0.0, 6.283185307179586);
  const char* one_qubit[] = {"RX", "RY", "U", "RZ", "P", "H"};
  auto gate = [](const char* name, std::vector<int> wires, std::vector<double> params) {
    return compile(Gate{name, std::move(wires), std::move(params), -1, 0, 0});
  };
  for (int threads : {1, 8}) {
    run_threads = threads;
    for (Isa isa : {Isa::plain, Isa::avx2, Isa::avx512}) {
      if (!select_isa(isa)) continue;
      for (int n : {8, 14, 19}) {
        const int bits = n < 17 ? n : 13;
        Pair p(n, rng);
        std::vector<Op> ops;
        for (int layer = 0; layer < 6; ++layer) {
          for (int q = 0; q < bits; ++q)
            ops.push_back(gate(one_qubit[rng() % 6], {q}, {angle(rng), angle(rng), angle(rng)}));
          for (int q = layer % 2; q + 1 < bits; q += 2) ops.push_back(gate("CZ", {q, q + 1}, {}));
          ops.push_back(gate("H", {bits - 1 - layer % 3}, {}));
          // A lone phase over a lane position, a high one and the top one (left unmerged).
          ops.push_back(gate("CP", {layer % 3, bits - 2 + layer % 2}, {angle(rng)}));
          ops.back().mask |= bit(bits / 2);
          ops.push_back(gate("RX", {3 + layer % 4}, {angle(rng)}));
        }
        for (const Op& op : ops) p.single.full(op);
        merge_diagonals(ops, bits);
        p.blocked.blocked(ops, 0, ops.size(), bits);
        EXPECT_LT(p.distance(), 1e-12) << isa_name(isa) << " threads " << threads << " n " << n;
      }
    }
  }
  select_isa(best_isa());
  run_threads = 1;
}

TEST(Blocked, EdgeCases) {
  std::mt19937_64 rng(8);
  Pair p(6, rng);
  // Empty run: unchanged.
  p.blocked.blocked({}, 0, 0, 6);
  EXPECT_EQ(p.distance(), 0.0);
  // SWAP inside blocks; empty phase mask multiplies everything; bits equal to n.
  Op swap;
  swap.kind = kSwap;
  swap.target = 3;
  swap.second = 0;
  Op global;
  global.kind = kPhase;
  global.mask = 0;
  global.phase = cplx(0.0, 1.0);
  const std::vector<Op> ops{swap, global};
  p.blocked.blocked(ops, 0, 2, 4);
  p.single.full(swap);
  p.single.full(global);
  EXPECT_LT(p.distance(), 1e-15);
  p.blocked.blocked(ops, 0, 2, 6);
  p.single.full(swap);
  p.single.full(global);
  EXPECT_LT(p.distance(), 1e-15);

  Op mark;
  mark.kind = kMark;
  try {
    p.blocked.blocked({mark}, 0, 1, 4);
    ADD_FAILURE();
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "not a block op");
  }
  Op outside;
  outside.target = 5;
  outside.matrix = {0.0, 1.0, 1.0, 0.0};
  EXPECT_THROW(p.blocked.blocked({outside}, 0, 1, 4), std::logic_error);
  std::vector<Op> wide{global, global};
  merge_diagonals(wide, 3);
  EXPECT_THROW(p.blocked.blocked(wide, 0, 1, 4), std::logic_error);  // table of another size
}

TEST(Blocked, PartRule) {
  run_threads = 6;
  EXPECT_EQ(blocked_parts(17, 13), 1);
  EXPECT_EQ(blocked_parts(20, 20), 1);
  EXPECT_EQ(blocked_parts(20, 13), 6);
  run_threads = 1;
}

}  // namespace
}  // namespace ph
