/*
 * Checks compile() and the passes that rewrite an operation list against textbook matrices and
 * hand-counted results. Most cases build gates with gate(), turn them into operations with
 * ops_of() and run one pass, so the pass tests rely on compile() being right. Matrices are
 * compared entry by entry, which means that a difference in global phase counts as an error. The
 * drop passes add to the counter they are given, so it goes back to 0 before the next call.
 */
#include "core/compile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace ph {
namespace {

using M2 = std::array<cplx, 4>;
const cplx I1(0.0, 1.0);
const double kS = 1.0 / std::sqrt(2.0);

// Leaves the condition and `marked` at their defaults; a test that needs them sets the field on
// the returned gate.
Gate gate(std::string name, std::vector<int> wires, std::vector<double> params = {}) {
  Gate g;
  g.name = std::move(name);
  g.wires = std::move(wires);
  g.params = std::move(params);
  return g;
}

// Textbook one-qubit matrices, row-major.
M2 rx(double t) { return {std::cos(t / 2), -I1 * std::sin(t / 2), -I1 * std::sin(t / 2), std::cos(t / 2)}; }
M2 ry(double t) { return {std::cos(t / 2), -std::sin(t / 2), std::sin(t / 2), std::cos(t / 2)}; }
// Half the angle on each entry, so this differs from P(t) by the global phase exp(-i t/2).
M2 rz(double t) { return {std::exp(-I1 * t / 2.0), 0.0, 0.0, std::exp(I1 * t / 2.0)}; }
// p multiplies the lower row and l the right column; u3(t, 0, 0) equals ry(t).
M2 u3(double t, double p, double l) {
  return {std::cos(t / 2), -std::exp(I1 * l) * std::sin(t / 2), std::exp(I1 * p) * std::sin(t / 2),
          std::exp(I1 * (p + l)) * std::cos(t / 2)};
}

// The product applies b first and then a, so "RX, then T" is mul(T, RX).
M2 mul(const M2& a, const M2& b) {
  return {a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3], a[2] * b[0] + a[3] * b[2], a[2] * b[1] + a[3] * b[3]};
}

// The comparison is strict: a tolerance of 0 would fail even for equal entries.
void expect_matrix(const M2& got, const M2& want, double tol, const std::string& what) {
  for (int k = 0; k < 4; ++k) EXPECT_LT(std::abs(got[k] - want[k]), tol) << what << " entry " << k;
}

TEST(Compile, OneQubitMatricesMatchTextbook) {
  // Three unrelated angles of mixed sign, so that exchanged parameters of U or a lost sign change
  // the matrix.
  const double th = 0.731, ph_ = -1.29, la = 2.417;
  // Squares to X: the diagonal is (0.5+0.5i)^2 + (0.5-0.5i)^2 = 0.5i - 0.5i = 0, the other entries
  // 2 * (0.5+0.5i)(0.5-0.5i) = 1.
  const M2 sx = {cplx(0.5, 0.5), cplx(0.5, -0.5), cplx(0.5, -0.5), cplx(0.5, 0.5)};
  struct Case {
    Gate g;
    M2 want;
  } cases[] = {
      {gate("I", {0}), {1.0, 0.0, 0.0, 1.0}},
      {gate("H", {0}), {kS, kS, kS, -kS}},
      {gate("X", {0}), {0.0, 1.0, 1.0, 0.0}},
      {gate("Y", {0}), {0.0, -I1, I1, 0.0}},
      {gate("Z", {0}), {1.0, 0.0, 0.0, -1.0}},
      {gate("S", {0}), {1.0, 0.0, 0.0, I1}},
      {gate("SDG", {0}), {1.0, 0.0, 0.0, -I1}},
      {gate("T", {0}), {1.0, 0.0, 0.0, cplx(kS, kS)}},
      {gate("TDG", {0}), {1.0, 0.0, 0.0, cplx(kS, -kS)}},
      {gate("SX", {0}), sx},
      {gate("RX", {0}, {th}), rx(th)},
      {gate("RY", {0}, {th}), ry(th)},
      {gate("RZ", {0}, {th}), rz(th)},
      {gate("P", {0}, {th}), {1.0, 0.0, 0.0, std::exp(I1 * th)}},
      {gate("U", {0}, {th, ph_, la}), u3(th, ph_, la)},
      {gate("RZ", {0}, {0.0}), {1.0, 0.0, 0.0, 1.0}},
      {gate("RX", {0}), {1.0, 0.0, 0.0, 1.0}},  // missing angle counts as 0
  };
  // Even the identity and the diagonal gates must come out as kMatrix; kPhase is for CZ and CP.
  for (const Case& c : cases) {
    const Op op = compile(c.g);
    EXPECT_EQ(op.kind, kMatrix) << c.g.name;
    EXPECT_EQ(op.target, 0);
    expect_matrix(op.matrix, c.want, 1e-15, c.g.name);
  }
  // SX squared is X, SXDG its inverse; P(pi) is Z up to rounding.
  expect_matrix(mul(sx, sx), {0.0, 1.0, 1.0, 0.0}, 1e-15, "SX^2");
  expect_matrix(mul(compile(gate("SXDG", {0})).matrix, sx), {1.0, 0.0, 0.0, 1.0}, 1e-15, "SXDG SX");
  expect_matrix(compile(gate("P", {0}, {std::acos(-1.0)})).matrix, {1.0, 0.0, 0.0, -1.0}, 1e-15, "P(pi)");
  // The H entry is the double just below 1/sqrt(2).
  EXPECT_EQ(compile(gate("H", {3})).matrix[0].real(), 0.7071067811865475);
}

// In controlled gates the last wire is the target and the wires before it form the mask: CCX on
// {4, 1, 3} gives target 3 and mask bits 4 and 1.
TEST(Compile, MultiQubitAndDynamicKinds) {
  const Op cx = compile(gate("CX", {2, 5}));
  EXPECT_EQ(cx.kind, kMultiX);
  EXPECT_EQ(cx.target, 5);
  EXPECT_EQ(cx.mask, bit(2));
  const Op ccx = compile(gate("CCX", {4, 1, 3}));
  EXPECT_EQ(ccx.kind, kMultiX);
  EXPECT_EQ(ccx.target, 3);
  EXPECT_EQ(ccx.mask, bit(4) | bit(1));
  const Op cy = compile(gate("CY", {1, 0}));
  EXPECT_EQ(cy.kind, kControlled);
  EXPECT_EQ(cy.target, 0);
  EXPECT_EQ(cy.mask, bit(1));
  // The strict comparison needs a bound above 0, and 1e-300 leaves no room for rounding in the
  // entries of size 1: they must be exact.
  expect_matrix(cy.matrix, {0.0, -I1, I1, 0.0}, 0.0 + 1e-300, "CY");
  // CZ and CP are symmetric in their wires, so both go into the mask; the phase applies to basis
  // states with every mask bit set.
  const Op cz = compile(gate("CZ", {0, 3}));
  EXPECT_EQ(cz.kind, kPhase);
  EXPECT_EQ(cz.mask, bit(0) | bit(3));
  EXPECT_EQ(cz.phase, cplx(-1.0, 0.0));
  const Op cp = compile(gate("CP", {0, 1}, {0.4}));
  EXPECT_EQ(cp.kind, kPhase);
  EXPECT_LT(std::abs(cp.phase - std::exp(I1 * 0.4)), 1e-16);
  const Op sw = compile(gate("SWAP", {1, 4}));
  EXPECT_EQ(sw.kind, kSwap);
  EXPECT_EQ(sw.target, 1);
  EXPECT_EQ(sw.second, 4);
  const Op m = compile(gate("M", {2, 7}));
  EXPECT_EQ(m.kind, kMeasure);
  EXPECT_EQ(m.target, 2);
  EXPECT_EQ(m.second, 7);
  EXPECT_EQ(compile(gate("RESET", {1})).kind, kReset);
  // The first parameter becomes the probability. 0.25 is exact in binary, so it can be compared
  // for equality.
  struct Noise {
    const char* name;
    int kind;
  } noise[] = {{"BITFLIP", kBitFlip}, {"PHASEFLIP", kPhaseFlip}, {"DAMP", kDamp}};
  for (const Noise& c : noise) {
    const Op op = compile(gate(c.name, {3}, {0.25}));
    EXPECT_EQ(op.kind, c.kind);
    EXPECT_EQ(op.target, 3);
    EXPECT_EQ(op.probability, 0.25);
  }
  Gate mark = gate("MARK", {});
  mark.marked = 9;
  EXPECT_EQ(compile(mark).kind, kMark);
  EXPECT_EQ(compile(mark).marked, 9u);
  EXPECT_EQ(compile(gate("DIFFUSE", {})).kind, kDiffuse);
  // The condition is copied into the operation. Without one cond_bit is -1, because 0 is already a
  // valid bit.
  Gate cond = gate("X", {1});
  cond.cond_bit = 2;
  cond.cond_value = 1;
  const Op c = compile(cond);
  EXPECT_EQ(c.cond_bit, 2);
  EXPECT_EQ(c.cond_value, 1);
  EXPECT_EQ(compile(gate("X", {1})).cond_bit, -1);
}

// Names match exactly: "h" is refused although "H" exists. Wires and angles are supplied, so a
// missing argument cannot cause the throw.
TEST(Compile, UnknownNamesAreRefused) {
  for (const char* name : {"XXZ", "FOO", "h"}) {
    try {
      compile(gate(name, {0, 1}, {0.1, 0.2}));
      // Reached only if compile() did not throw; the loop still goes on to the other names.
      ADD_FAILURE() << name;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "Unsupported gate");
    }
  }
}

// S does not count although it is diagonal like T, and a condition alone, here on bit 0, takes RZ
// out of the count.
TEST(Compile, IsRotation) {
  EXPECT_TRUE(is_rotation(gate("RX", {0}, {0.1})));
  EXPECT_TRUE(is_rotation(gate("T", {0})));
  EXPECT_TRUE(is_rotation(gate("TDG", {0})));
  EXPECT_FALSE(is_rotation(gate("S", {0})));
  EXPECT_FALSE(is_rotation(gate("CP", {0, 1}, {0.1})));
  Gate c = gate("RZ", {0}, {0.1});
  c.cond_bit = 0;
  EXPECT_FALSE(is_rotation(c));
}

// One operation per gate in the same order, so the sizes below can be compared with the number of
// gates.
std::vector<Op> ops_of(const std::vector<Gate>& gates) {
  std::vector<Op> ops;
  for (const Gate& g : gates) ops.push_back(compile(g));
  return ops;
}

TEST(Fuse, ChainsOnOneQubitBecomeOneMatrix) {
  // The product is the identity, yet it stays in the list as one operation: fuse() multiplies but
  // does not drop.
  const auto hh = fuse(ops_of({gate("H", {0}), gate("H", {0})}), 2);
  ASSERT_EQ(hh.size(), 1u);
  expect_matrix(hh[0].matrix, {1.0, 0.0, 0.0, 1.0}, 1e-15, "HH");
  // Later matrix on the left: RX then T gives T * RX.
  const auto tr = fuse(ops_of({gate("RX", {1}, {0.3}), gate("X", {0}), gate("T", {1})}), 2);
  // The X on position 0 stays separate. The product takes the place of the chain's first
  // operation, so position 1 comes first.
  ASSERT_EQ(tr.size(), 2u);
  EXPECT_EQ(tr[0].target, 1);
  expect_matrix(tr[0].matrix, mul(compile(gate("T", {0})).matrix, rx(0.3)), 1e-15, "T*RX");

  Gate cx = gate("X", {0});
  cx.cond_bit = 0;
  cx.cond_value = 1;
  // Whether the X runs is known only at run time, so the H before and after it cannot be
  // multiplied together.
  EXPECT_EQ(fuse(ops_of({gate("H", {0}), cx, gate("H", {0})}), 1).size(), 3u);
  // Position 0 is only the control here, but H does not commute with a control, so it ends the
  // chain too.
  EXPECT_EQ(fuse(ops_of({gate("H", {0}), gate("CX", {0, 1}), gate("H", {0})}), 2).size(), 3u);
  // A CX on other qubits does not block; a DIFFUSE blocks every position.
  EXPECT_EQ(fuse(ops_of({gate("H", {0}), gate("CX", {1, 2}), gate("H", {0})}), 3).size(), 2u);
  EXPECT_EQ(fuse(ops_of({gate("H", {0}), gate("DIFFUSE", {}), gate("H", {0})}), 1).size(), 3u);
}

TEST(DropTrailing, DiagonalsAfterTheLastMixingGateGo) {
  unsigned long dropped = 0;
  // T, CZ and S come after the last gate that mixes amplitudes and change phases only: five
  // operations less three leave H and CX.
  const auto out = drop_trailing_diagonals(
      ops_of({gate("H", {0}), gate("CX", {0, 1}), gate("T", {1}), gate("CZ", {0, 1}), gate("S", {0})}), 2, dropped);
  EXPECT_EQ(out.size(), 2u);
  EXPECT_EQ(dropped, 3u);
  // A Z on a qubit that a later H touches stays; the CX control stays free.
  dropped = 0;
  // Z(1) is the one that goes: it commutes with the CX control, and nothing later mixes position
  // 1.
  const auto kept = drop_trailing_diagonals(
      ops_of({gate("Z", {0}), gate("H", {0}), gate("Z", {1}), gate("CX", {1, 0})}), 2, dropped);
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(dropped, 1u);
  EXPECT_EQ(kept[0].target, 0);
  // A measurement makes every earlier diagonal matter.
  dropped = 0;
  // The T acts on position 0 and the measurement on position 1, and still the T stays.
  EXPECT_EQ(drop_trailing_diagonals(ops_of({gate("T", {0}), gate("M", {1, 0})}), 2, dropped).size(), 2u);
  EXPECT_EQ(dropped, 0u);
}

TEST(DropLeading, GatesOnUntouchedQubits) {
  unsigned long dropped = 0;
  // H(0) is the first gate to touch a position. SWAP(0,2) then makes 2 the touched one and 0 the
  // one in |0>, so CX(0,1) has an idle control while CX(2,1) must stay.
  const auto out = drop_leading_gates(
      ops_of({gate("T", {0}), gate("CX", {0, 1}), gate("SWAP", {2, 3}), gate("H", {0}), gate("CZ", {0, 1}),
              gate("SWAP", {0, 2}), gate("CX", {0, 1}), gate("CX", {2, 1})}),
      4, dropped);
  // Dropped: T(0), CX(0,1), SWAP(2,3), CZ(0,1) (qubit 1 still |0>), CX(0,1) after the swap moved |0> onto 0.
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(dropped, 5u);
  EXPECT_EQ(out[0].kind, kMatrix);
  EXPECT_EQ(out[1].kind, kSwap);
  EXPECT_EQ(out[2].kind, kMultiX);
  EXPECT_EQ(out[2].mask, bit(2));
  // A conditioned operation marks everything touched.
  Gate cond = gate("X", {3});
  cond.cond_bit = 0;
  dropped = 0;
  // By itself CX(0,1) would go, its control being in |0>; after the conditioned X on position 3 it
  // stays.
  EXPECT_EQ(drop_leading_gates(ops_of({cond, gate("CX", {0, 1})}), 4, dropped).size(), 2u);
  EXPECT_EQ(dropped, 0u);
}

TEST(MergeDiagonals, RunsBecomeOneTable) {
  // S and T form a run of two, H ends it, and the Z after it is a run of one.
  std::vector<Op> ops = ops_of({gate("S", {0}), gate("T", {1}), gate("H", {0}), gate("Z", {0})});
  merge_diagonals(ops, 2);
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops[0].kind, kDiagonal);
  EXPECT_EQ(ops[0].cond_bit, -1);
  EXPECT_EQ(ops[0].phase, cplx(1.0, 0.0));
  // Two positions give four entries, stored as four real parts followed by four imaginary parts;
  // entry b is read at b and 4 + b.
  ASSERT_EQ(ops[0].diagonal->size(), 8u);
  const cplx t = std::exp(I1 * std::acos(-1.0) / 4.0);
  // Bit 0 of the index is position 0 (S gives i), bit 1 is position 1 (T gives t), so index 3
  // holds i * t.
  const cplx want[4] = {1.0, I1, t, I1 * t};
  for (int b = 0; b < 4; ++b) {
    const cplx got((*ops[0].diagonal)[b], (*ops[0].diagonal)[4 + b]);
    EXPECT_LT(std::abs(got - want[b]), 1e-15) << b;
  }
  EXPECT_EQ(ops[1].kind, kMatrix);
  EXPECT_EQ(ops[2].kind, kMatrix);  // a single diagonal stays as it is
  EXPECT_EQ(ops[2].matrix[3], cplx(-1.0, 0.0));

  // CZ and CP fold too; a conditioned phase breaks the run.
  Gate cz = gate("CZ", {0, 1});
  std::vector<Op> two = ops_of({cz, gate("CP", {1, 2}, {0.5}), cz});
  two[2].cond_bit = 0;
  merge_diagonals(two, 3);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].kind, kDiagonal);
  // Index 3 has positions 0 and 1 set and 2 clear: CZ gives -1, and CP on {1, 2} adds nothing.
  EXPECT_EQ((*two[0].diagonal)[3], -1.0);
  EXPECT_EQ(two[1].kind, kPhase);

  // A stretch shorter than the asked minimum stays as it is; one as long folds.
  for (size_t minimum : {3u, 4u}) {
    // CZ, CP and T are a run of three. With minimum 3 they become one table, leaving three
    // operations with H and S; with minimum 4 all five stay.
    std::vector<Op> three = ops_of({cz, gate("CP", {1, 2}, {0.5}), gate("T", {2}), gate("H", {0}), gate("S", {1})});
    merge_diagonals(three, 3, minimum);
    ASSERT_EQ(three.size(), minimum == 3 ? 3u : 5u) << minimum;
    EXPECT_EQ(three[0].kind, minimum == 3 ? kDiagonal : kPhase);
    EXPECT_EQ(three.back().kind, kMatrix);
  }

  std::vector<Op> huge = ops_of({gate("Z", {0}), gate("Z", {1})});
  // 60 is one above the limit of 59 positions, and the throw must come before a table of 2^61
  // doubles is requested.
  EXPECT_THROW(merge_diagonals(huge, 60), std::length_error);
  std::vector<Op> outside = ops_of({gate("Z", {0}), gate("T", {5})});
  // T acts on position 5, which a table over positions 0 to 2 cannot index.
  EXPECT_THROW(merge_diagonals(outside, 3), std::logic_error);
}

TEST(DenseBlocked, AsksTheGraphicsMemoryFromTwentyFiveQubits) {
  int calls = 0;
  bool real = false, unitary = false;
  // Records the flags it is asked with and refuses every state, so the answer depends on whether
  // it is called at all.
  const GpuFits fits = [&](int, bool r, bool u) {
    ++calls;
    real = r;
    unitary = u;
    return false;
  };
  // Below 25 qubits the answer is false without asking the memory test, hence no calls.
  EXPECT_FALSE(dense_blocked(24, {gate("H", {0})}, fits));
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(dense_blocked(25, {gate("H", {0}), gate("CX", {0, 1})}, fits));
  EXPECT_TRUE(real);
  EXPECT_TRUE(unitary);
  // The entry i of S rules out a real state but keeps the run unitary; the measurement below
  // clears both flags.
  dense_blocked(26, {gate("H", {0}), gate("S", {0})}, fits);
  EXPECT_FALSE(real);
  EXPECT_TRUE(unitary);
  dense_blocked(26, {gate("H", {0}), gate("M", {0, 0})}, fits);
  EXPECT_FALSE(real);
  EXPECT_FALSE(unitary);
  // With no gates nothing rules out either layout, so both flags stay true.
  dense_blocked(26, {}, fits);
  EXPECT_TRUE(real && unitary);
  EXPECT_FALSE(dense_blocked(30, {}, [](int, bool, bool) { return true; }));
}

}  // namespace
}  // namespace ph
