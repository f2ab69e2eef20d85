/*
 * Rewrites a run of operations so that neighbours on the same two positions become one 4x4 matrix
 * where that saves arithmetic. Each operation is first given its role, joining a block or closing
 * the open ones, and `pair_blocks` groups the run from these. A block whose summed cost reaches
 * the threshold is multiplied out and takes the place of its operations; the rest are copied in
 * order.
 */
#include "core/block_pairs.h"

#include <array>
#include <bit>
#include <memory>

#include "core/kernel.h"

namespace ph::blk {

namespace {

// Positions an operation of a run touches, when it can join a pair block; 0 when it cannot.
uint64_t pair_positions(const Op& op) {
  // The fused operation carries only a matrix and two positions, so a condition would be lost in
  // it.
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
  // An operation on three or more positions also yields 0 and so closes the blocks it touches.
  const int n = std::popcount(p);
  return n == 1 || n == 2 ? p : 0;
}

}  // namespace

// Column c is what the operation makes of basis state c, once its positions are renumbered: q0 to
// 0, the other to 1.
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

Mat4 product(const Mat4& a, const Mat4& m) {
  Mat4 p{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      for (int x = 0; x < 4; ++x)
        p[static_cast<size_t>(4 * r + c)] += a[static_cast<size_t>(4 * r + x)] * m[static_cast<size_t>(4 * x + c)];
  return p;
}

// Counts products per register: a general matrix takes four for each real and four for each
// imaginary result, hence 8; zero or unit parts drop theirs.
double sweep_cost(const Op& op) {
  switch (op.kind) {
    case kMatrix: {
      const auto& m = op.matrix;
      if (diagonal_matrix(op)) return m[0] == cplx(1.0, 0.0) ? 1.0 : 2.0;
      if (m[0] == cplx(1.0, 0.0) && m[3] == cplx(1.0, 0.0)) {  // the forms with ones on the diagonal
        const bool real = m[1].imag() == 0.0 && m[2].imag() == 0.0;
        const bool imag = m[1].real() == 0.0 && m[2].real() == 0.0;
        return real || imag ? 2.0 : 4.0;
      }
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
  const std::vector<PairBlock> blocks = pair_blocks(count, [&](uint64_t i) {
    const Op& op = ops[i];
    PairRole role;
    role.joins = pair_positions(op);
    if (role.joins == 0) {
      role.ends_all = op.kind == kDiagonal || conditioned(op);
      if (!role.ends_all) role.ends = op_positions(op, ~uint64_t{0});
    }
    return role;
  });

  std::vector<int> owner(count, -1);
  std::vector<Op> fused(blocks.size());
  bool any = false;
  for (size_t b = 0; b < blocks.size(); ++b) {
    const PairBlock& blk = blocks[b];
    // A consumed block's operations are listed again in the pair block that took them over, so
    // fusing both would apply them twice.
    if (blk.consumed || blk.q1 < 0 || blk.ops.size() < 2) continue;
    double sum = 0;
    for (uint64_t k : blk.ops) sum += sweep_cost(ops[k]);
    // Two general matrices and a CZ cost 8 + 8 + 1 = 17, below 18, and stay; one more general
    // matrix makes 25 and they fuse.
    if (sum < kPairCost + kPairMargin) continue;
    Mat4 m{};
    for (int d = 0; d < 4; ++d) m[static_cast<size_t>(5 * d)] = 1.0;
    // The later operation multiplies from the left, since the matrix acts on a column of
    // amplitudes.
    for (uint64_t k : blk.ops) m = product(pair_matrix(ops[k], blk.q0), m);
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
  // Owned operations vanish except at the block's position, where the fused one stands. With
  // operations 1 to 6 owned and position 3, a run of eight becomes operation 0, the fused one,
  // operation 7.
  for (uint64_t k = 0; k < count; ++k) {
    if (owner[k] < 0) out.push_back(ops[k]);
    else if (blocks[static_cast<size_t>(owner[k])].position == k) out.push_back(fused[static_cast<size_t>(owner[k])]);
  }
  return out;
}

}  // namespace ph::blk
