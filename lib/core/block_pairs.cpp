#include "core/block_pairs.h"

#include <array>
#include <bit>
#include <memory>

#include "core/kernel.h"

namespace ph::blk {

namespace {

using Mat4 = std::array<cplx, 16>;

// Positions an operation of a run touches, when it can join a pair block; 0 when it cannot.
uint64_t pair_positions(const Op& op) {
  if (conditioned(op)) return 0;
  uint64_t p = 0;
  switch (op.kind) {
    case kMatrix: p = bit(op.target); break;
    case kPhase: p = op.mask; break;
    case kControlled:
    case kMultiX: p = op.mask | bit(op.target); break;
    case kSwap: p = bit(op.target) | bit(op.second); break;
    default: return 0;
  }
  const int n = std::popcount(p);
  return n == 1 || n == 2 ? p : 0;
}

// The operation as a 4x4 matrix on the pair index (bit 0: position q0, bit 1: position q1).
Mat4 pair_matrix(const Op& op, int q0) {
  auto local = [&](int q) { return q == q0 ? 0 : 1; };
  Op o = op;
  o.target = local(op.target);
  if (op.kind == kSwap) o.second = local(op.second);
  uint64_t m = 0;
  for (uint64_t x = op.mask; x; x &= x - 1) m |= bit(local(std::countr_zero(x)));
  o.mask = m;
  Mat4 out{};
  for (int c = 0; c < 4; ++c) {
    cplx v[4] = {};
    v[c] = 1.0;
    kernel(v, o, 0, o.kind <= kMultiX ? 2 : 4);
    for (int r = 0; r < 4; ++r) out[static_cast<size_t>(4 * r + c)] = v[r];
  }
  return out;
}

struct Block {
  int q0 = 0, q1 = -1;
  std::vector<uint64_t> ops;
  uint64_t position = 0;
  bool consumed = false;
};

}  // namespace

double sweep_cost(const Op& op) {
  switch (op.kind) {
    case kMatrix: {
      const auto& m = op.matrix;
      if (diagonal_matrix(op)) return m[0] == cplx(1.0, 0.0) ? 1.0 : 2.0;
      const bool real_diagonal = m[0].imag() == 0.0 && m[3].imag() == 0.0;
      const bool real = real_diagonal && m[1].imag() == 0.0 && m[2].imag() == 0.0;
      const bool imag_off = real_diagonal && m[1].real() == 0.0 && m[2].real() == 0.0;
      if (real || imag_off) return 4.0;
      return real_diagonal ? 6.0 : 8.0;
    }
    case kPhase: return 1.0;
    default: return 8.0;  // a pass of its own over the block
  }
}

std::vector<Op> fuse_pair_blocks(const Op* ops, uint64_t count) {
  std::vector<Block> blocks;
  int open[64];
  for (int& b : open) b = -1;
  auto close = [&](int q) {
    const int b = open[q];
    if (b < 0) return;
    const Block& blk = blocks[static_cast<size_t>(b)];
    open[blk.q0] = -1;
    if (blk.q1 >= 0) open[blk.q1] = -1;
  };
  for (uint64_t i = 0; i < count; ++i) {
    const Op& op = ops[i];
    const uint64_t w = pair_positions(op);
    if (w == 0) {
      if (op.kind == kDiagonal || conditioned(op)) {
        for (int q = 0; q < 64; ++q) close(q);
      } else {
        for (uint64_t x = op_positions(op, ~uint64_t{0}); x; x &= x - 1) close(std::countr_zero(x));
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
      Block blk;
      blk.q0 = a;
      blk.q1 = b;
      blk.position = i;
      // The open one-position stretches on a and b move up to this operation: nothing between them
      // touches a or b.
      for (int q : {a, b}) {
        if (open[q] < 0) continue;
        Block& single = blocks[static_cast<size_t>(open[q])];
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
        Block blk;
        blk.q0 = a;
        blk.position = i;
        blocks.push_back(std::move(blk));
        open[a] = static_cast<int>(blocks.size() - 1);
      }
      blocks[static_cast<size_t>(open[a])].ops.push_back(i);
    }
  }

  std::vector<int> owner(count, -1);
  std::vector<Op> fused(blocks.size());
  bool any = false;
  for (size_t b = 0; b < blocks.size(); ++b) {
    const Block& blk = blocks[b];
    if (blk.consumed || blk.q1 < 0 || blk.ops.size() < 2) continue;
    double sum = 0;
    for (uint64_t k : blk.ops) sum += sweep_cost(ops[k]);
    if (sum < kPairCost + kPairMargin) continue;
    Mat4 m{};
    for (int d = 0; d < 4; ++d) m[static_cast<size_t>(5 * d)] = 1.0;
    for (uint64_t k : blk.ops) {
      const Mat4 a = pair_matrix(ops[k], blk.q0);
      Mat4 p{};
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
          for (int x = 0; x < 4; ++x)
            p[static_cast<size_t>(4 * r + c)] += a[static_cast<size_t>(4 * r + x)] * m[static_cast<size_t>(4 * x + c)];
      m = p;
    }
    Op& f = fused[b];
    f.kind = kPair;
    f.target = blk.q0;
    f.second = blk.q1;
    f.matrix4 = std::make_shared<const Mat4>(m);
    for (uint64_t k : blk.ops) owner[k] = static_cast<int>(b);
    any = true;
  }
  if (!any) return {};
  std::vector<Op> out;
  out.reserve(count);
  for (uint64_t k = 0; k < count; ++k) {
    if (owner[k] < 0) out.push_back(ops[k]);
    else if (blocks[static_cast<size_t>(owner[k])].position == k) out.push_back(fused[static_cast<size_t>(owner[k])]);
  }
  return out;
}

}  // namespace ph::blk
