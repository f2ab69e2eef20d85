// A Pauli operator i^phase * X^x * Z^z on up to 64 qubits (all X factors left of all Z factors), the
// operator type of the stabilizer, Pauli-sum and frame methods. A plain value; every helper is pure and
// keeps the phase in 0..3.
#pragma once

#include <bit>
#include <cstdint>

namespace ps {

struct Pauli {
  uint64_t x = 0;  // bit q: a factor X_q
  uint64_t z = 0;  // bit q: a factor Z_q
  int32_t phase = 0;  // power of i in front, 0..3

  friend bool operator==(const Pauli&, const Pauli&) = default;
};

inline int32_t mod4(int64_t p) { return static_cast<int32_t>(p & 3); }

inline int parity(uint64_t m) { return std::popcount(m) & 1; }

// A·B with A on the left: moving the Z factors of A past the X factors of B costs (-1) per overlap.
inline Pauli mul(const Pauli& a, const Pauli& b) {
  return {a.x ^ b.x, a.z ^ b.z,
          mod4(int64_t{a.phase} + b.phase + 2 * std::popcount(a.z & b.x))};
}

inline Pauli operator*(const Pauli& a, const Pauli& b) { return mul(a, b); }

// Parity of the symplectic product: 1 when a and b anticommute.
inline int symplectic(const Pauli& a, const Pauli& b) {
  return (std::popcount(a.x & b.z) + std::popcount(a.z & b.x)) & 1;
}

inline bool commutes(const Pauli& a, const Pauli& b) { return symplectic(a, b) == 0; }

inline bool is_identity(const Pauli& p) { return p.x == 0 && p.z == 0; }

// The Hermitian Pauli with sign (-1)^sign: Y factors carry one unit of i each (Y = i·X·Z).
inline Pauli hermitian(uint64_t x, uint64_t z, int sign = 0) {
  return {x, z, mod4(std::popcount(x & z) + 2 * sign)};
}

inline Pauli pauli_x(int q) { return {uint64_t{1} << q, 0, 0}; }
inline Pauli pauli_z(int q) { return {0, uint64_t{1} << q, 0}; }
inline Pauli pauli_y(int q) { return {uint64_t{1} << q, uint64_t{1} << q, 1}; }

}  // namespace ps
