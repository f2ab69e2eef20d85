// Test helpers for the state-vector engines: random states and unitary operations, and a plain
// reference application of kinds 0 to 5 written straight from their definitions. Tests only.
#pragma once

#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "core/op.h"

namespace ph::testing {

// Real and imaginary parts are independent Gaussian draws, and dividing by the root of the summed
// squared magnitudes gives the vector norm 1. std::norm returns the squared magnitude, so s needs
// no further squaring.
inline std::vector<cplx> random_amplitudes(int n, std::mt19937_64& rng) {
  std::normal_distribution<double> g;
  std::vector<cplx> a(1ULL << n);
  double s = 0.0;
  for (auto& x : a) {
    x = cplx(g(rng), g(rng));
    s += std::norm(x);
  }
  for (auto& x : a) x /= std::sqrt(s);
  return a;
}

// Row order is m00, m01, m10, m11. For any angles each row has length 1, since cos² + sin² = 1,
// and the phases make the rows orthogonal.
inline std::array<cplx, 4> random_unitary(std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(0.0, 6.283185307179586);
  const double t = u(rng), p = u(rng), l = u(rng);
  const cplx i(0.0, 1.0);
  return {std::cos(t / 2), -std::exp(i * l) * std::sin(t / 2), std::exp(i * p) * std::sin(t / 2),
          std::exp(i * (p + l)) * std::cos(t / 2)};
}

// A random unconditioned operation of kind 0 to 4 on positions below `bits` (at least 3 positions).
inline Op random_op(int bits, std::mt19937_64& rng) {
  std::uniform_int_distribution<int> pos(0, bits - 1), form(0, 11);
  // Redraws until the position differs from `avoid`. With a single position it would not end.
  auto distinct = [&](int avoid) {
    int q;
    do q = pos(rng);
    while (q == avoid);
    return q;
  };
  Op op;
  op.target = pos(rng);
  // Twelve equally likely forms: 0 and 1 share the general matrix, which gives it double weight,
  // and 11 falls to the default, the swap.
  switch (form(rng)) {
    case 0:
    case 1:
      op.matrix = random_unitary(rng);
      break;
    case 2: {  // real diagonal entries, complex off-diagonal ones (as RX and H have)
      const double t = std::uniform_real_distribution<double>(0.0, 6.28)(rng), p = 0.4;
      const cplx e = std::polar(1.0, p);
      // The off-diagonal entries must be e and -conj(e) times the sine, otherwise the columns
      // would not be orthogonal.
      op.matrix = {std::cos(t / 2), -std::conj(e) * std::sin(t / 2), e * std::sin(t / 2), std::cos(t / 2)};
      break;
    }
    case 3:  // real
      op.matrix = {0.6, -0.8, 0.8, 0.6};
      break;
    case 4: {  // diagonal
      const auto m = random_unitary(rng);
      // Only the phases of the random entries are kept, so both diagonal entries have magnitude 1
      // and the matrix stays unitary.
      op.matrix = {std::polar(1.0, std::arg(m[0])), 0.0, 0.0, std::polar(1.0, std::arg(m[2]))};
      break;
    }
    case 5:  // phase gate with m00 exactly 1
      op.matrix = {1.0, 0.0, 0.0, cplx(0.6, 0.8)};
      break;
    case 6:
      op.kind = kControlled;
      op.mask = bit(distinct(op.target));
      op.matrix = random_unitary(rng);
      break;
    case 7:
      op.kind = kMultiX;
      op.mask = bit(distinct(op.target));
      break;
    case 8: {
      op.kind = kMultiX;
      const int c1 = distinct(op.target);
      int c2;
      // A repeated control would collapse the mask to one bit. This third distinct position is why
      // at least 3 are needed.
      do c2 = pos(rng);
      while (c2 == op.target || c2 == c1);
      op.mask = bit(c1) | bit(c2);
      break;
    }
    case 9:
      op.kind = kPhase;
      // The phase kind reads only the mask, so the target's bit has to be part of it.
      op.mask = bit(op.target) | bit(distinct(op.target));
      op.phase = std::polar(1.0, 0.7);
      break;
    case 10:
      op.kind = kPhase;
      op.mask = bit(op.target) | bit(distinct(op.target));
      op.phase = -1.0;
      break;
    default:
      op.kind = kSwap;
      op.second = distinct(op.target);
      break;
  }
  return op;
}

// Kinds 0 to 5 applied from their definitions, one amplitude at a time.
inline void reference_apply(std::vector<cplx>& a, const Op& op) {
  const uint64_t size = a.size();
  const auto& m = op.matrix;
  const uint64_t t = bit(op.target);
  for (uint64_t i = 0; i < size; ++i) {
    // An empty mask gives true, so an operation without controls acts on every index.
    const bool controls = (i & op.mask) == op.mask;
    switch (op.kind) {
      case kMatrix:
      case kControlled:
        // Each pair is handled once, from the index whose target bit is clear, and both old values
        // are read before either is written. With target 1, t is 2 and index 1 pairs with 3.
        if ((i & t) == 0 && (op.kind == kMatrix || controls)) {
          const cplx a0 = a[i], a1 = a[i | t];
          a[i] = m[0] * a0 + m[1] * a1;
          a[i | t] = m[2] * a0 + m[3] * a1;
        }
        break;
      case kMultiX:
        // Swapping from the index with the set bit as well would undo the exchange.
        if ((i & t) == 0 && controls) std::swap(a[i], a[i | t]);
        break;
      case kPhase:
        if (controls) a[i] *= op.phase;
        break;
      case kSwap: {
        const uint64_t s = bit(op.second);
        // With target 0 and second 2, t is 1 and s is 4, so index 1 trades places with 1 ^ 1 ^ 4 =
        // 4.
        if ((i & t) != 0 && (i & s) == 0) std::swap(a[i], a[i ^ t ^ s]);
        break;
      }
      case kDiagonal: {
        const auto& d = *op.diagonal;
        // The table holds all real parts, then all imaginary parts, and repeats over the state.
        // With 8 numbers, index 5 uses entry 1: d[1] and d[5].
        a[i] *= cplx(d[i % (d.size() / 2)], d[d.size() / 2 + i % (d.size() / 2)]);
        break;
      }
      default:
        break;
    }
  }
}

inline double max_distance(const cplx* a, const cplx* b, uint64_t count) {
  double worst = 0.0;
  for (uint64_t i = 0; i < count; ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
  return worst;
}

}  // namespace ph::testing
