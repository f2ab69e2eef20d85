// One compiled operation of the state-vector engines (kinds 0 to 13) and small predicates on it.
// Plain value type: copies share the diagonal table and the 4x4 matrix, which are read-only once built,
// so operations may be read from any number of threads at once.
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

namespace ph {

using cplx = std::complex<double>;

// Operation kinds. 0 to 5 are unitary and handled by `kernel` and the blocked engine; 6 to 12 by
// State::dynamic_op; 13 only on the graphics card.
enum OpKind : int {
  kMatrix = 0,      // one-qubit matrix on `target`
  kControlled = 1,  // one-qubit matrix on `target` where all `mask` bits are 1
  kMultiX = 2,      // exchange of the `target` pair where all `mask` bits are 1
  kPhase = 3,       // `phase` on the basis states where all `mask` bits are 1
  kSwap = 4,        // exchange of bit positions `target` and `second`
  kDiagonal = 5,    // diagonal table over the low positions
  kMark = 6,        // negate the amplitude at `marked`
  kDiffuse = 7,     // inversion about the mean
  kMeasure = 8,     // measure `target` into classical bit `second`
  kReset = 9,       // measure `target`, then flip it to 0
  kBitFlip = 10,    // X with probability `probability`
  kPhaseFlip = 11,  // Z with probability `probability`
  kDamp = 12,       // amplitude damping of strength `probability`
  kPair = 13,       // 4x4 matrix on (`target`, `second`)
};

struct Op {
  int kind = kMatrix;
  int target = 0;
  int second = 0;
  uint64_t mask = 0;
  // Row-major m00, m01, m10, m11: (a0, a1) -> (m00 a0 + m01 a1, m10 a0 + m11 a1), a0 with bit `target` clear.
  std::array<cplx, 4> matrix{};
  cplx phase{1.0, 0.0};
  double probability = 0.0;
  uint64_t marked = 0;
  int cond_bit = -1;
  int cond_value = 0;
  // Kind 5: for a table over b positions, 2^b real parts followed by 2^b imaginary parts.
  std::shared_ptr<const std::vector<double>> diagonal;
  // Kind 13: row-major 4x4 matrix; pair index bit 0 = `target`, bit 1 = `second`.
  std::shared_ptr<const std::array<cplx, 16>> matrix4;
};

inline bool conditioned(const Op& op) { return op.cond_bit >= 0; }

// Both off-diagonal entries exactly zero (all four doubles).
inline bool diagonal_matrix(const Op& op) {
  return op.matrix[1] == cplx(0.0, 0.0) && op.matrix[2] == cplx(0.0, 0.0);
}

// An unconditioned operation that only multiplies amplitudes: kind 3, or kind 0 with a diagonal matrix.
inline bool diagonal_op(const Op& op) {
  if (conditioned(op)) return false;
  return op.kind == kPhase || (op.kind == kMatrix && diagonal_matrix(op));
}

inline uint64_t bit(int position) { return uint64_t{1} << position; }

// Positions an operation reads or writes; every position of an n-qubit state (`all`) for kinds that
// act on the whole state (5, 6, 7).
inline uint64_t op_positions(const Op& op, uint64_t all) {
  switch (op.kind) {
    case kMatrix: return bit(op.target);
    case kControlled:
    case kMultiX: return op.mask | bit(op.target);
    case kPhase: return op.mask;
    case kSwap:
    case kPair: return bit(op.target) | bit(op.second);
    case kMeasure:
    case kReset:
    case kBitFlip:
    case kPhaseFlip:
    case kDamp: return bit(op.target);
    default: return all;
  }
}

// Mask of the low n positions (n up to 64).
inline uint64_t low_mask(int n) { return n >= 64 ? ~uint64_t{0} : bit(n) - 1; }

}  // namespace ph
