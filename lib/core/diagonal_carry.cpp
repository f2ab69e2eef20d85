#include "core/diagonal_carry.h"

#include <array>
#include <bit>
#include <cmath>
#include <memory>

namespace ph::blk {

namespace {

bool splits(const Op& op) { return op.kind == kMatrix && !conditioned(op) && !diagonal_matrix(op); }

// Operations that take a carried diagonal over on their positions; 0 for any other.
uint64_t takers(const Op& op) {
  if (splits(op)) return bit(op.target);
  if (op.kind == kPair && !conditioned(op)) return bit(op.target) | bit(op.second);
  return 0;
}

// Positions a carried diagonal cannot pass: those of every operation that neither takes it over nor
// commutes with it (phases, diagonal matrices and tables commute with every diagonal).
uint64_t stops(const Op& op) {
  if (takers(op) != 0) return 0;
  if (!conditioned(op) && (op.kind == kPhase || op.kind == kDiagonal || (op.kind == kMatrix && diagonal_matrix(op))))
    return 0;
  return op_positions(op, ~uint64_t{0});
}

}  // namespace

std::vector<Op> carry_diagonals(const Op* ops, uint64_t count) {
  // split[k]: matrix k passes its diagonal on, because the next operation on its position that does not
  // commute with a diagonal takes it over.
  std::vector<char> split(count, 0);
  uint64_t taken = 0;  // positions whose next non-commuting operation takes a diagonal over
  bool any = false;
  for (uint64_t k = count; k-- > 0;) {
    const Op& op = ops[k];
    if (splits(op)) {
      const cplx a = op.matrix[0], d = op.matrix[3];
      split[k] = (taken & bit(op.target)) && std::abs(a) >= kCarryMin && std::abs(d) >= kCarryMin;
      any = any || split[k];
    }
    taken |= takers(op);
    taken &= ~stops(op);
  }
  if (!any) return {};
  std::vector<Op> out(ops, ops + count);
  std::array<std::array<cplx, 2>, 64> carried;
  for (auto& c : carried) c = {cplx(1.0, 0.0), cplx(1.0, 0.0)};
  for (uint64_t k = 0; k < count; ++k) {
    Op& op = out[k];
    if (splits(op)) {
      std::array<cplx, 2>& c = carried[static_cast<size_t>(op.target)];
      // M · diag(c0, c1): the carried diagonal scales the columns.
      std::array<cplx, 4> m = {op.matrix[0] * c[0], op.matrix[1] * c[1], op.matrix[2] * c[0], op.matrix[3] * c[1]};
      c = {cplx(1.0, 0.0), cplx(1.0, 0.0)};
      if (split[k]) {
        c = {m[0], m[3]};
        m = {cplx(1.0, 0.0), m[1] / c[0], m[2] / c[1], cplx(1.0, 0.0)};
      }
      op.matrix = m;
    } else if (op.kind == kPair) {
      std::array<cplx, 2>& c0 = carried[static_cast<size_t>(op.target)];
      std::array<cplx, 2>& c1 = carried[static_cast<size_t>(op.second)];
      if (c0[0] == 1.0 && c0[1] == 1.0 && c1[0] == 1.0 && c1[1] == 1.0) continue;
      // Column j (bit 0 the target, bit 1 the second position) scaled by the diagonals carried there.
      auto m = std::make_shared<std::array<cplx, 16>>(*op.matrix4);
      for (int r = 0; r < 4; ++r)
        for (int j = 0; j < 4; ++j) (*m)[static_cast<size_t>(4 * r + j)] *= c0[j & 1] * c1[j >> 1];
      op.matrix4 = std::move(m);
      c0 = c1 = {cplx(1.0, 0.0), cplx(1.0, 0.0)};
    }
  }
  return out;
}

}  // namespace ph::blk
