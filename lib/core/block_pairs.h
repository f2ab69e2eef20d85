// Pair blocks of the blocked engine's sweeps: stretches of a run that act on one pair of positions (two-
// position operations with the one-position ones around them) multiplied into one 4x4 matrix (kind 13),
// where the sweep applies that matrix for fewer register products than the operations one by one.
// The run's effect is unchanged up to the rounding of the matrix products. Pure; any thread.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "core/op.h"

namespace ph::blk {

using Mat4 = std::array<cplx, 16>;

// One stretch of a run on one pair of positions (q1 < 0: one position so far): the indices of its
// operations in run order, the index where a fused operation would stand, and whether a later pair block
// took its operations over.
struct PairBlock {
  int q0 = 0, q1 = -1;
  std::vector<uint64_t> ops;
  uint64_t position = 0;
  bool consumed = false;
};

// How one operation meets the open blocks: `joins` holds its positions when it can join a block (one or
// two bits), else 0; an operation that joins nothing closes every open block (`ends_all`) or those on
// the positions `ends`.
struct PairRole {
  uint64_t joins = 0;
  bool ends_all = false;
  uint64_t ends = 0;
};

// The blocks of a run of `count` operations, role_of(i) telling how operation i meets them. A block
// closes on both its positions when anything else touches one of them; the one-position stretches open
// on a pair move into the pair block that follows them.
template <class RoleOf>
std::vector<PairBlock> pair_blocks(uint64_t count, RoleOf role_of) {
  std::vector<PairBlock> blocks;
  int open[64];
  for (int& b : open) b = -1;
  auto close = [&](int q) {
    const int b = open[q];
    if (b < 0) return;
    const PairBlock& blk = blocks[static_cast<size_t>(b)];
    open[blk.q0] = -1;
    if (blk.q1 >= 0) open[blk.q1] = -1;
  };
  for (uint64_t i = 0; i < count; ++i) {
    const PairRole role = role_of(i);
    const uint64_t w = role.joins;
    if (w == 0) {
      if (role.ends_all) {
        for (int q = 0; q < 64; ++q) close(q);
      } else {
        for (uint64_t x = role.ends; x; x &= x - 1) close(std::countr_zero(x));
      }
      continue;
    }
    if (std::popcount(w) == 2) {
      const int a = std::countr_zero(w), b = 63 - std::countl_zero(w);
      if (open[a] >= 0 && open[a] == open[b]) {
        blocks[static_cast<size_t>(open[a])].ops.push_back(i);
        continue;
      }
      for (int q : {a, b})
        if (open[q] >= 0 && blocks[static_cast<size_t>(open[q])].q1 >= 0) close(q);
      PairBlock blk;
      blk.q0 = a;
      blk.q1 = b;
      blk.position = i;
      // The open one-position stretches on a and b move up to this operation: nothing between them
      // touches a or b.
      for (int q : {a, b}) {
        if (open[q] < 0) continue;
        PairBlock& single = blocks[static_cast<size_t>(open[q])];
        single.consumed = true;
        blk.ops.insert(blk.ops.end(), single.ops.begin(), single.ops.end());
        open[q] = -1;
      }
      blk.ops.push_back(i);
      blocks.push_back(std::move(blk));
      open[a] = open[b] = static_cast<int>(blocks.size() - 1);
    } else {
      const int a = std::countr_zero(w);
      if (open[a] < 0) {
        PairBlock blk;
        blk.q0 = a;
        blk.position = i;
        blocks.push_back(std::move(blk));
        open[a] = static_cast<int>(blocks.size() - 1);
      }
      blocks[static_cast<size_t>(open[a])].ops.push_back(i);
    }
  }
  return blocks;
}

// A pair operation (kinds 0 to 4 on at most the two positions) as a 4x4 matrix on the pair index: bit 0
// is position q0, bit 1 the other position.
Mat4 pair_matrix(const Op& op, int q0);

// The matrix product a · m.
Mat4 product(const Mat4& a, const Mat4& m);

// Register products per register of a sweep for a 4x4 matrix (16) and for one operation of the run. A
// block is fused when its operations cost at least kPairCost + kPairMargin: the margin pays for the
// lane shuffles and coefficient loads of the 4x4 products.
inline constexpr double kPairCost = 16.0;
inline constexpr double kPairMargin = 2.0;
double sweep_cost(const Op& op);

// The run ops[0, count) with its paying pair blocks replaced by kind 13 operations (`target` the lower
// position, `second` the higher, `matrix4` row-major over the pair index bit 0 = target, bit 1 = second).
// Empty when no block pays. Positions are those the run names; kinds 0 to 5 only.
std::vector<Op> fuse_pair_blocks(const Op* ops, uint64_t count);

}  // namespace ph::blk
