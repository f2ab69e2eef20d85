// The Clifford frame F of the frame method, known only through the images F·X_q·F† and F·Z_q·F†, and
// conjugation of a Pauli through one Clifford gate record. Plain values owned by one thread; every
// inconsistency (an operator the frame cannot express) throws std::invalid_argument "Frame: ...".
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "core/gate_code.h"
#include "stabilizer/pauli.h"

namespace rf {

using ph::GateCode;

// One Clifford gate: instruction code, one-bit mask of the first wire (control), one-bit mask of the
// second (target).
struct CG {
  GateCode code = GateCode::kI;
  uint64_t a = 0;
  uint64_t b = 0;
};

// G·P·G† for the gate of g; unknown codes leave P unchanged (phase reduced mod 4).
ps::Pauli conj_fast(ps::Pauli p, const CG& g);

class Frame {
 public:
  explicit Frame(int n = 0);

  // F†·P·F in frame coordinates: F·(result)·F† = P.
  ps::Pauli pull(const ps::Pauli& p) const;

  // F ← F·G, where G maps the frame-coordinate operators X_j and Z_j (j in mask) to m(X_j) and m(Z_j);
  // qubits outside mask are untouched. All new images are computed from the old ones.
  template <class Map>
  void right(uint64_t mask, Map&& m) {
    ps::Pauli nx[64], nz[64];
    int count = 0;
    for (uint64_t rest = mask; rest; rest &= rest - 1) {
      const int j = std::countr_zero(rest);
      nx[count] = image_of(m(ps::pauli_x(j)));
      nz[count] = image_of(m(ps::pauli_z(j)));
      ++count;
    }
    count = 0;
    for (uint64_t rest = mask; rest; rest &= rest - 1) {
      const int j = std::countr_zero(rest);
      x_images[j] = nx[count];
      z_images[j] = nz[count];
      ++count;
    }
  }

  // F·A·F† for A in frame coordinates (the product of the images named by A, times i^A.phase).
  ps::Pauli image_of(const ps::Pauli& a) const;

  int n = 0;
  std::vector<ps::Pauli> x_images;  // F·X_q·F†
  std::vector<ps::Pauli> z_images;  // F·Z_q·F†
};

// G·P·G† for the controlled Pauli G with control qubit a and target K (K Hermitian, without a).
inline ps::Pauli conj_cq(const ps::Pauli& g, int a, const ps::Pauli& k) {
  const uint64_t abit = uint64_t{1} << a;
  const uint64_t rx = g.x & ~abit, rz = g.z & ~abit;
  uint64_t f = g.z & abit;
  int64_t h = 0;
  uint64_t x = g.x;
  if (g.x & abit) {
    h = (f & k.x) ? k.phase + 2 : k.phase;
    x = abit ^ k.x ^ rx;
    f ^= k.z;
  }
  const uint64_t z = f ^ rz ^ (ps::parity((rx & k.z) ^ (rz & k.x)) ? abit : 0);
  return {x, z, ps::mod4(g.phase + h + 2 * std::popcount(rx & f))};
}

// Maps of the frame gates that the frame method right-multiplies with (F ← F·G).

// Controlled-Q with control qubit t (Q Hermitian, without t): the mask of qubits it touches.
inline uint64_t controlled_mask(int t, const ps::Pauli& q) { return q.x | q.z | (uint64_t{1} << t); }

struct ControlledMap {
  int t;
  ps::Pauli q;
  ps::Pauli operator()(const ps::Pauli& op) const {
    const uint64_t tb = uint64_t{1} << t;
    if (op.x == tb) return ps::mul(op, q);  // X_t ↦ X_t·Q
    if (op.z == tb) return op;              // Z_t ↦ Z_t
    if (op.x & q.z) return ps::mul(op, ps::pauli_z(t));  // X_j ↦ X_j·Z_t when Q has Z on j
    if (op.z & q.x) return ps::mul(op, ps::pauli_z(t));  // Z_j ↦ Z_j·Z_t when Q has X on j
    return op;
  }
};

struct GateMap {
  CG g;
  ps::Pauli operator()(const ps::Pauli& op) const { return conj_fast(op, g); }
};

// CX from every qubit of `parity` onto t.
struct ParityMap {
  int t;
  uint64_t parity;
  ps::Pauli operator()(const ps::Pauli& op) const {
    const uint64_t tb = uint64_t{1} << t;
    if (op.x & parity) return ps::mul(op, ps::pauli_x(t));     // X_j ↦ X_j·X_t
    if (op.z == tb) return ps::mul(op, ps::Pauli{0, parity, 0});  // Z_t ↦ Z_t·∏Z_j
    return op;
  }
};

}  // namespace rf
