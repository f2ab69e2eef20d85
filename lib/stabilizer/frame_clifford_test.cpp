/*
 * Checks the symbolic Pauli rules against plain matrix arithmetic. Each operator is turned into a
 * dense matrix, conjugated as U·P·U† and compared with the matrix of the symbolic result, so a
 * wrong phase shows as well as a wrong operator. The frame itself is tested by a round trip: pull,
 * then image_of, must return the operator it began with.
 */
#include "stabilizer/frame_clifford.h"

#include <gtest/gtest.h>

#include <random>

#include "stabilizer/stabilizer_testhilfe.h"

namespace {

using ph::testing::C;

// Matrix of i^phase·X^x·Z^z on `k` qubits (bit w of an index is qubit w).
std::vector<C> pauli_matrix(const ps::Pauli& p, int k) {
  const int dim = 1 << k;
  std::vector<C> m(dim * dim, 0);
  const C ph = std::pow(C(0, 1), p.phase);
  for (int c = 0; c < dim; ++c) {
    // Z^z|c⟩ = (−1)^{z·c}|c⟩, then X^x flips the bits.
    const double sign = (__builtin_popcountll(p.z & c) & 1) ? -1.0 : 1.0;
    // Column c lands in row c ^ p.x. Y is {1, 1, 1}: column 0 puts i in row 1, column 1 puts −i in
    // row 0.
    m[(c ^ p.x) * dim + c] = ph * sign;
  }
  return m;
}

std::vector<C> mul(const std::vector<C>& a, const std::vector<C>& b, int dim) {
  std::vector<C> r(dim * dim, 0);
  for (int i = 0; i < dim; ++i)
    for (int k = 0; k < dim; ++k)
      for (int j = 0; j < dim; ++j) r[i * dim + j] += a[i * dim + k] * b[k * dim + j];
  return r;
}

std::vector<C> dagger(const std::vector<C>& a, int dim) {
  std::vector<C> r(dim * dim);
  for (int i = 0; i < dim; ++i)
    for (int j = 0; j < dim; ++j) r[i * dim + j] = std::conj(a[j * dim + i]);
  return r;
}

// The ASSERT leaves only this helper at the first difference; the calling test goes on with its
// next operator.
void expect_same(const std::vector<C>& a, const std::vector<C>& b, const std::string& what) {
  for (size_t i = 0; i < a.size(); ++i) ASSERT_LT(std::abs(a[i] - b[i]), 1e-12) << what;
}

TEST(FrameClifford, ConjugationMatchesGateMatrices) {
  const char* names[] = {"I", "H", "S", "SDG", "X", "Y", "Z", "CX", "CY", "CZ", "SWAP"};
  // The names stand in the order of the codes, with the two-qubit gates from index 7 on.
  for (int code = 0; code <= 10; ++code) {
    const bool two = code >= 7;
    const auto g = two ? ph::testing::gate(names[code], {0, 1}) : ph::testing::gate(names[code], {0});
    const std::vector<C> u1 = ph::testing::matrix(g);
    // Extend a one-qubit gate to two qubits (identity on qubit 1).
    std::vector<C> u(16, 0);
    if (two) {
      u = u1;
    } else {
      // Qubit 1 is the upper bit of the index, so the extension is block-diagonal: u1 once for hi
      // = 0 and once for hi = 1.
      for (int hi = 0; hi < 2; ++hi)
        for (int r = 0; r < 2; ++r)
          for (int c = 0; c < 2; ++c) u[(hi * 2 + r) * 4 + hi * 2 + c] = u1[r * 2 + c];
    }
    for (uint64_t x = 0; x < 4; ++x)
      for (uint64_t z = 0; z < 4; ++z)
        for (int phase = 0; phase < 4; ++phase) {
          const ps::Pauli p{x, z, phase};
          // The masks 1 and 2 are wires 0 and 1. One-qubit gates get the second mask too and must
          // ignore it.
          const ps::Pauli q = rf::conj_fast(p, rf::CG{g.code(), 1, 2});
          expect_same(pauli_matrix(q, 2), mul(mul(u, pauli_matrix(p, 2), 4), dagger(u, 4), 4),
                      std::string(names[code]) + " on x=" + std::to_string(x) + " z=" + std::to_string(z));
        }
  }
  // Unknown codes leave the operator alone, phase reduced.
  EXPECT_EQ(rf::conj_fast(ps::Pauli{1, 2, 7}, rf::CG{ph::GateCode::kT, 1, 2}), (ps::Pauli{1, 2, 3}));
  // CY through X on the control: X_c·Y_t.
  EXPECT_EQ(rf::conj_fast(ps::pauli_x(0), rf::CG{ph::GateCode::kCy, 1, 2}), (ps::Pauli{3, 2, 1}));
}

TEST(FrameClifford, ControlledAndParityMapsAreTheirGates) {
  // Three qubits: controlled-Q with control 1 and Q on qubits 0 and 2, checked on every X_j and Z_j.
  const int dim = 8;
  for (uint64_t qx = 0; qx < 8; ++qx)
    for (uint64_t qz = 0; qz < 8; ++qz) {
      // Q must not touch the control, qubit 1, and the identity is left out.
      if (((qx | qz) & 2) || (qx | qz) == 0) continue;
      // Conjugating X_t gives Q in one half of the matrix and Q† in the other, so the map X_t ↦
      // X_t·Q needs Q = Q†.
      const ps::Pauli q = ps::hermitian(qx, qz);
      std::vector<C> cq(64, 0);
      const std::vector<C> qm = pauli_matrix(q, 3);
      for (int r = 0; r < dim; ++r)
        for (int c = 0; c < dim; ++c) {
          // The control bit never changes: its 0 half is the identity, its 1 half is Q.
          if (((r >> 1) & 1) != ((c >> 1) & 1)) continue;
          cq[r * dim + c] = ((c >> 1) & 1) ? qm[r * dim + c] : C(r == c ? 1 : 0);
        }
      const rf::ControlledMap map{1, q};
      for (int j = 0; j < 3; ++j)
        for (const ps::Pauli& a : {ps::pauli_x(j), ps::pauli_z(j)})
          expect_same(pauli_matrix(map(a), 3), mul(mul(cq, pauli_matrix(a, 3), dim), dagger(cq, dim), dim),
                      "controlled map");
    }
  // CX from qubits 0 and 2 onto 1.
  std::vector<C> u(64, 0);
  for (int c = 0; c < dim; ++c) {
    // Qubit 1 flips when qubits 0 and 2 differ: index 1 goes to 3, while index 5 stays.
    const int parity = (c & 1) ^ ((c >> 2) & 1);
    u[(c ^ (parity << 1)) * dim + c] = 1;
  }
  const rf::ParityMap par{1, 0b101};
  for (int j = 0; j < 3; ++j)
    for (const ps::Pauli& a : {ps::pauli_x(j), ps::pauli_z(j)})
      expect_same(pauli_matrix(par(a), 3), mul(mul(u, pauli_matrix(a, 3), dim), dagger(u, dim), dim), "parity map");
}

TEST(FrameClifford, PullExpressesOperatorsInFrameCoordinates) {
  std::mt19937_64 rng(9);
  const int n = 7;
  rf::Frame f(n);
  for (int step = 0; step < 200; ++step) {
    const int a = static_cast<int>(rng() % n);
    int b = static_cast<int>(rng() % n);
    // A two-qubit gate needs distinct wires; a = 6 wraps round to b = 0.
    if (b == a) b = (a + 1) % n;
    const auto code = static_cast<ph::GateCode>(rng() % 11);
    const rf::CG g{code, uint64_t{1} << a, uint64_t{1} << b};
    // The frame is never reset, so each step tests a longer product of gates. The mask also names
    // b for one-qubit gates, whose map returns the operators of b unchanged.
    f.right(g.a | g.b, rf::GateMap{g});
    const ps::Pauli p{rng() & 127, rng() & 127, static_cast<int>(rng() % 4)};
    const ps::Pauli q = f.pull(p);
    // Equality covers the phase, so pull has to correct for the phase its product of images picks
    // up.
    EXPECT_EQ(f.image_of(q), p);
  }
  // Y on qubit q through the identity frame.
  EXPECT_EQ(rf::Frame(3).pull(ps::pauli_y(2)), (ps::Pauli{4, 4, 1}));
  // A frame of no qubits knows only the identity.
  EXPECT_EQ(rf::Frame(0).pull(ps::Pauli{0, 0, 2}), (ps::Pauli{0, 0, 2}));
  EXPECT_THROW(rf::Frame(0).pull(ps::pauli_x(0)), std::invalid_argument);
}

}  // namespace
