// Every gate name a program may call, translated to native lines and evaluated on all basis inputs with a
// small state-vector evaluator of the native instruction set, must give the textbook matrix of the gate
// (OpenQASM 2 definitions, qubit of the first operand = lowest index bit), exactly, without a global phase.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <complex>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "qasm/qasm.h"

namespace {

using C = std::complex<double>;
using Matrix = std::vector<std::vector<C>>;  // [row][column]
const C I1{0, 1};
const double kPi = 3.141592653589793;

// The members run row by row, so a brace list reads like the written matrix; the first column (a,
// c) is the image of |0>.
struct M2 {
  C a, b, c, d;  // [[a, b], [c, d]]
};

// ---- The native instruction set, as the simulator defines it, on a state vector (bit q = qubit q). ----

void einzel(std::vector<C>& s, int q, const M2& m) {
  // Each pair of indices that differ only in this bit is handled once, from the index with the bit
  // clear. For q = 1 on two qubits the pairs are (0, 2) and (1, 3). Both old amplitudes are copied
  // first, because both new ones need them.
  const std::size_t bit = std::size_t{1} << q;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (!(i & bit)) {
      const C a0 = s[i], a1 = s[i | bit];
      s[i] = m.a * a0 + m.b * a1;
      s[i | bit] = m.c * a0 + m.d * a1;
    }
}

// Works like einzel, but touches only pairs whose index has every control bit set: control 0 and
// target 1 change only the pair (1, 3). With no controls the mask is 0 and m acts everywhere. The
// target must not be a control, or no index would pass the test.
void gesteuert(std::vector<C>& s, const std::vector<int>& controls, int target, const M2& m) {
  std::size_t maske = 0;
  for (int c : controls) maske |= std::size_t{1} << c;
  const std::size_t bit = std::size_t{1} << target;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (!(i & bit) && (i & maske) == maske) {
      const C a0 = s[i], a1 = s[i | bit];
      s[i] = m.a * a0 + m.b * a1;
      s[i | bit] = m.c * a0 + m.d * a1;
    }
}

// Rotations use half of the first parameter, which counts as 0 for gates without one. U also reads
// p[1] and p[2], so it needs all three angles. An unknown name records a failure and acts as the
// identity, so the run goes on.
M2 nativ_matrix(const std::string& name, const std::vector<double>& p) {
  const double r = 0.7071067811865475;
  const double th = p.empty() ? 0.0 : p[0];
  const double ca = std::cos(th / 2), sa = std::sin(th / 2);
  if (name == "I") return {1, 0, 0, 1};
  if (name == "H") return {r, r, r, -r};
  if (name == "X") return {0, 1, 1, 0};
  if (name == "Y") return {0, -I1, I1, 0};
  if (name == "Z") return {1, 0, 0, -1};
  if (name == "S") return {1, 0, 0, I1};
  if (name == "SDG") return {1, 0, 0, -I1};
  if (name == "T") return {1, 0, 0, std::exp(I1 * (kPi / 4))};
  if (name == "TDG") return {1, 0, 0, std::exp(-I1 * (kPi / 4))};
  if (name == "SX") return {C(0.5, 0.5), C(0.5, -0.5), C(0.5, -0.5), C(0.5, 0.5)};
  if (name == "SXDG") return {C(0.5, -0.5), C(0.5, 0.5), C(0.5, 0.5), C(0.5, -0.5)};
  if (name == "RX") return {ca, -I1 * sa, -I1 * sa, ca};
  if (name == "RY") return {ca, -sa, sa, ca};
  if (name == "RZ") return {std::exp(-I1 * (th / 2)), 0, 0, std::exp(I1 * (th / 2))};
  // P(th) is RZ(th) times exp(i th/2). The two must stay distinct, because the comparison does not
  // ignore a global phase, and under a control that factor becomes observable.
  if (name == "P") return {1, 0, 0, std::exp(I1 * th)};
  if (name == "U") return {ca, -std::exp(I1 * p[2]) * sa, std::exp(I1 * p[1]) * sa, std::exp(I1 * (p[1] + p[2])) * ca};
  ADD_FAILURE() << "not a one-qubit native gate: " << name;
  return {1, 0, 0, 1};
}

// The first word is the instruction. In multi-qubit lines the qubits come next and an angle last,
// as in "CP 0 1 0.7"; in the others one qubit is followed by the angles. A missing word makes at()
// throw, which fails the test.
void zeile_anwenden(std::vector<C>& s, const std::string& zeile) {
  std::istringstream in(zeile);
  std::string name;
  in >> name;
  std::vector<std::string> rest;
  for (std::string w; in >> w;) rest.push_back(w);
  auto zahl = [](const std::string& w) {
    double v = 0;
    std::from_chars(w.data(), w.data() + w.size(), v);
    return v;
  };
  auto wire = [&](std::size_t k) { return static_cast<int>(zahl(rest.at(k))); };
  if (name == "CX") return gesteuert(s, {wire(0)}, wire(1), {0, 1, 1, 0});
  if (name == "CCX") return gesteuert(s, {wire(0), wire(1)}, wire(2), {0, 1, 1, 0});
  if (name == "CY") return gesteuert(s, {wire(0)}, wire(1), {0, -I1, I1, 0});
  if (name == "CZ") return gesteuert(s, {wire(0)}, wire(1), {1, 0, 0, -1});
  if (name == "CP") return gesteuert(s, {wire(0)}, wire(1), {1, 0, 0, std::exp(I1 * zahl(rest.at(2)))});
  if (name == "SWAP") {
    const std::size_t a = std::size_t{1} << wire(0), b = std::size_t{1} << wire(1);
    // Only the index with a set and b clear starts an exchange; starting from both sides would
    // swap each pair back. On qubits 0 and 1 this exchanges entries 1 and 2, while 0 and 3 stay.
    for (std::size_t i = 0; i < s.size(); ++i)
      if ((i & a) && !(i & b)) std::swap(s[i], s[(i & ~a) | b]);
    return;
  }
  std::vector<double> p;
  // Word 0 is the qubit, so the angles start at word 1.
  for (std::size_t k = 1; k < rest.size(); ++k) p.push_back(zahl(rest[k]));
  einzel(s, wire(0), nativ_matrix(name, p));
}

// The unitary of a translated program: one column per basis input.
Matrix uebersetzt(int n, const std::string& aufruf) {
  const std::string text = "OPENQASM 2.0;\nqreg q[" + std::to_string(n) + "];\n" + aufruf;
  const auto j = nlohmann::json::parse(ph::qasm::translate(text));
  const std::size_t dim = std::size_t{1} << n;
  Matrix m(dim, std::vector<C>(dim));
  if (j.contains("error")) {
    ADD_FAILURE() << aufruf << ": " << j.dump();
    // The matrix is still all zero here, so the caller's comparison with a unitary fails too.
    return m;
  }
  std::vector<std::string> zeilen;
  std::istringstream prog(j.at("program").get<std::string>());
  // An empty program, as for id, yields no lines, and the result is then the identity.
  for (std::string z; std::getline(prog, z);) zeilen.push_back(z);
  for (std::size_t k = 0; k < dim; ++k) {
    // Each basis input needs a fresh state; the final amplitudes for input k form column k.
    std::vector<C> s(dim);
    s[k] = 1;
    for (const auto& z : zeilen) zeile_anwenden(s, z);
    for (std::size_t r = 0; r < dim; ++r) m[r][k] = s[r];
  }
  return m;
}

// ---- Textbook matrices on k operands: operand j is bit j of the local index. ----

Matrix leer(int k) { return Matrix(std::size_t{1} << k, std::vector<C>(std::size_t{1} << k)); }

Matrix eins(const M2& u) { return {{u.a, u.b}, {u.c, u.d}}; }

// Operands 0..k-2 control u on operand k-1.
Matrix kontrolliert(int k, const M2& u) {
  Matrix m = leer(k);
  // The target is the highest local bit and alle covers the controls below it. For k = 3, t is 4
  // and alle is 3, so only indices 3 and 7 mix through u. For k = 1, alle is 0 and the result is u
  // itself.
  const std::size_t t = std::size_t{1} << (k - 1), alle = t - 1;
  for (std::size_t i = 0; i < m.size(); ++i) {
    if ((i & alle) != alle) {
      m[i][i] = 1;
      continue;
    }
    const std::size_t i0 = i & ~t, i1 = i | t;
    // Column i takes the second column of u if its target bit is set, else the first. For k = 2,
    // column 1 gets u.a in row 1 and u.c in row 3.
    const bool oben = i & t;
    m[i0][i] = oben ? u.b : u.a;
    m[i1][i] = oben ? u.d : u.c;
  }
  return m;
}

// A product of Pauli letters, one per operand ("XZ": X on operand 0, Z on operand 1).
Matrix pauli(const std::string& w) {
  const int k = static_cast<int>(w.size());
  Matrix m = leer(k);
  for (std::size_t i = 0; i < m.size(); ++i) {
    std::size_t j = i;
    C f = 1;
    for (int q = 0; q < k; ++q) {
      const bool b = (i >> q) & 1;
      if (w[static_cast<std::size_t>(q)] == 'X' || w[static_cast<std::size_t>(q)] == 'Y') j ^= std::size_t{1} << q;
      if (w[static_cast<std::size_t>(q)] == 'Y') f *= b ? -I1 : I1;
      if (w[static_cast<std::size_t>(q)] == 'Z' && b) f *= -1;
    }
    m[j][i] = f;
  }
  return m;
}

// Both matrices must be square and of the same size, as A alone sets the bounds.
Matrix kombination(C a, const Matrix& A, C b, const Matrix& B) {
  Matrix m = A;
  for (std::size_t r = 0; r < m.size(); ++r)
    for (std::size_t c = 0; c < m.size(); ++c) m[r][c] = a * A[r][c] + b * B[r][c];
  return m;
}

// exp(-i theta/2 P) for a Pauli product P.
Matrix drehung(const std::string& w, double th) {
  // The closed form holds because a Pauli product squares to the identity.
  return kombination(std::cos(th / 2), pauli(std::string(w.size(), 'I')), -I1 * std::sin(th / 2), pauli(w));
}

// A permutation with phases: basis state i goes to ziel(i) times faktor(i).
Matrix abbildung(int k, const std::function<std::size_t(std::size_t)>& ziel, const std::function<C(std::size_t)>& faktor) {
  // Columns are inputs and rows outputs. ziel must hit each index exactly once, or the result is
  // not unitary.
  Matrix m = leer(k);
  for (std::size_t i = 0; i < m.size(); ++i) m[ziel(i)][i] = faktor(i);
  return m;
}

std::size_t bit(std::size_t i, int q) { return (i >> q) & 1; }

// The local matrix on the operands placed at the qubits w of an n = w.size() qubit register.
Matrix einbetten(const std::vector<int>& w, const Matrix& lokal) {
  // Collects the operands' bits into a local index. With w = {1, 0}, register index 1 has only
  // qubit 0 set, which is operand 1, so the local index is 2.
  auto lokal_index = [&](std::size_t i) {
    std::size_t l = 0;
    for (std::size_t j = 0; j < w.size(); ++j) l |= bit(i, w[j]) << j;
    return l;
  };
  // The copy only provides the size, which fits because w names every qubit of the register once.
  Matrix m = lokal;
  for (std::size_t r = 0; r < m.size(); ++r)
    for (std::size_t c = 0; c < m.size(); ++c) m[r][c] = lokal[lokal_index(r)][lokal_index(c)];
  return m;
}

// These are the numbers spelled out in the parameter strings of alle_gatter, so both must change
// together. They all differ, so exchanged angles show up as a wrong matrix.
const double th = 0.7, phi = -1.3, la = 2.1, ga = 0.4;
const double c2 = std::cos(th / 2), s2 = std::sin(th / 2);
const double w2 = 1 / std::sqrt(2.0);

// The upper left entry is real, which fixes the global phase. With f = -pi/2 and l = pi/2 this is
// the RX matrix.
M2 u3(double t, double f, double l) {
  return {std::cos(t / 2), -std::exp(I1 * l) * std::sin(t / 2), std::exp(I1 * f) * std::sin(t / 2),
          std::exp(I1 * (f + l)) * std::cos(t / 2)};
}
const M2 X{0, 1, 1, 0}, Y{0, -I1, I1, 0}, Z{1, 0, 0, -1}, H{w2, w2, w2, -w2}, S{1, 0, 0, I1}, SDG{1, 0, 0, -I1};
const M2 T{1, 0, 0, std::exp(I1 * (kPi / 4))}, TDG{1, 0, 0, std::exp(-I1 * (kPi / 4))};
// Squaring SX gives exactly X, phase included.
const M2 SX{C(0.5, 0.5), C(0.5, -0.5), C(0.5, -0.5), C(0.5, 0.5)};
const M2 SXDG{C(0.5, -0.5), C(0.5, 0.5), C(0.5, 0.5), C(0.5, -0.5)};
const M2 RX{c2, -I1 * s2, -I1 * s2, c2}, RY{c2, -s2, s2, c2};
const M2 RZ{std::exp(-I1 * (th / 2)), 0, 0, std::exp(I1 * (th / 2))}, P{1, 0, 0, std::exp(I1 * th)};
const M2 EINS{1, 0, 0, 1};

// One row of the test table; lehrbuch must be the matrix for exactly the angles written in
// parameter, with 2^qubits rows.
struct Gatter {
  const char* name;
  int qubits;
  const char* parameter;  // as written in the call, "" for none
  Matrix lehrbuch;
};

std::vector<Gatter> alle_gatter() {
  // Relative-phase (Margolus) Toffoli, operands a, b control c: |a=1,b=1,c=0> -> i|111>, |111> -> -i|a=1,b=1,c=0>,
  // and the phase -1 on |a=1,b=0,c=1>.
  Matrix rccx = leer(3);
  // Operand a is bit 0, b bit 1 and c bit 2, so |a=1,b=1,c=0> is index 3 and |a=1,b=0,c=1> is
  // index 5. The first subscript is the output, so [7][3] is the amplitude from 3 to 7.
  rccx[0][0] = rccx[1][1] = rccx[2][2] = rccx[4][4] = rccx[6][6] = 1;
  rccx[5][5] = -1;
  rccx[7][3] = I1;
  rccx[3][7] = -I1;
  return {
      {"x", 1, "", eins(X)},
      {"y", 1, "", eins(Y)},
      {"z", 1, "", eins(Z)},
      {"h", 1, "", eins(H)},
      {"s", 1, "", eins(S)},
      {"sdg", 1, "", eins(SDG)},
      {"t", 1, "", eins(T)},
      {"tdg", 1, "", eins(TDG)},
      {"sx", 1, "", eins(SX)},
      {"sxdg", 1, "", eins(SXDG)},
      {"rx", 1, "(0.7)", eins(RX)},
      {"ry", 1, "(0.7)", eins(RY)},
      {"rz", 1, "(0.7)", eins(RZ)},
      {"p", 1, "(0.7)", eins(P)},
      {"u1", 1, "(0.7)", eins(P)},
      {"phase", 1, "(0.7)", eins(P)},
      {"u3", 1, "(0.7, -1.3, 2.1)", eins(u3(th, phi, la))},
      {"u", 1, "(0.7, -1.3, 2.1)", eins(u3(th, phi, la))},
      {"U", 1, "(0.7, -1.3, 2.1)", eins(u3(th, phi, la))},
      {"u2", 1, "(-1.3, 2.1)", eins(u3(kPi / 2, phi, la))},
      {"id", 1, "", eins(EINS)},
      {"i", 1, "", eins(EINS)},
      {"I", 1, "", eins(EINS)},
      {"r", 1, "(0.7, -1.3)",
       eins({c2, -I1 * std::exp(-I1 * phi) * s2, -I1 * std::exp(I1 * phi) * s2, c2})},
      {"cx", 2, "", kontrolliert(2, X)},
      {"CX", 2, "", kontrolliert(2, X)},
      {"cnot", 2, "", kontrolliert(2, X)},
      {"cy", 2, "", kontrolliert(2, Y)},
      {"cz", 2, "", kontrolliert(2, Z)},
      {"cp", 2, "(0.7)", kontrolliert(2, P)},
      {"cu1", 2, "(0.7)", kontrolliert(2, P)},
      {"cphase", 2, "(0.7)", kontrolliert(2, P)},
      {"ch", 2, "", kontrolliert(2, H)},
      {"crx", 2, "(0.7)", kontrolliert(2, RX)},
      {"cry", 2, "(0.7)", kontrolliert(2, RY)},
      {"crz", 2, "(0.7)", kontrolliert(2, RZ)},
      {"cu3", 2, "(0.7, -1.3, 2.1)", kontrolliert(2, u3(th, phi, la))},
      {"cu", 2, "(0.7, -1.3, 2.1, 0.4)",
       kontrolliert(2, [] {
         // The fourth angle multiplies the whole of u by a phase. Alone this would be a global
         // phase; under the control it separates the states with the control set from the rest.
         M2 u = u3(th, phi, la);
         const C g = std::exp(I1 * ga);
         return M2{g * u.a, g * u.b, g * u.c, g * u.d};
       }())},
      {"csx", 2, "", kontrolliert(2, SX)},
      {"cs", 2, "", kontrolliert(2, S)},
      {"csdg", 2, "", kontrolliert(2, SDG)},
      {"swap", 2, "", abbildung(2, [](std::size_t i) { return bit(i, 0) << 1 | bit(i, 1); }, [](std::size_t) { return C(1); })},
      {"rxx", 2, "(0.7)", drehung("XX", th)},
      {"ryy", 2, "(0.7)", drehung("YY", th)},
      {"rzz", 2, "(0.7)", drehung("ZZ", th)},
      {"rzx", 2, "(0.7)", drehung("ZX", th)},
      {"iswap", 2, "",
       abbildung(2, [](std::size_t i) { return bit(i, 0) << 1 | bit(i, 1); },
                 [](std::size_t i) { return bit(i, 0) != bit(i, 1) ? I1 : C(1); })},
      // dcx = CX(a->b) then CX(b->a): (a, b) becomes (b, a xor b).
      {"dcx", 2, "", abbildung(2, [](std::size_t i) { return bit(i, 1) | (bit(i, 0) ^ bit(i, 1)) << 1; }, [](std::size_t) { return C(1); })},
      {"ecr", 2, "", kombination(w2, pauli("XI"), -w2, pauli("YX"))},
      {"ccx", 3, "", kontrolliert(3, X)},
      {"toffoli", 3, "", kontrolliert(3, X)},
      {"cswap", 3, "",
       abbildung(3, [](std::size_t i) { return bit(i, 0) ? (i & 1) | bit(i, 1) << 2 | bit(i, 2) << 1 : i; },
                 [](std::size_t) { return C(1); })},
      {"rccx", 3, "", rccx},
      {"c3x", 4, "", kontrolliert(4, X)},
  };
}

// Takes the largest difference of any entry, without dividing out a common phase, so a wrong
// global phase counts as an error.
double abstand(const Matrix& a, const Matrix& b) {
  double d = 0;
  for (std::size_t r = 0; r < a.size(); ++r)
    for (std::size_t c = 0; c < a.size(); ++c) d = std::max(d, std::abs(a[r][c] - b[r][c]));
  return d;
}

TEST(Bibliothek, EveryGateMatchesItsTextbookMatrix) {
  for (const Gatter& g : alle_gatter()) {
    // Operands in order and reversed, so that the wiring through every expansion is checked too.
    for (bool umgekehrt : {false, true}) {
      std::vector<int> w;
      // For three operands w is {0, 1, 2} and then {2, 1, 0}. The call text and einbetten use the
      // same w, so a gate that confuses its operands fails in at least one order unless it is
      // symmetric in them.
      for (int j = 0; j < g.qubits; ++j) w.push_back(umgekehrt ? g.qubits - 1 - j : j);
      std::string aufruf = std::string(g.name) + g.parameter;
      for (std::size_t j = 0; j < w.size(); ++j) aufruf += (j ? ", q[" : " q[") + std::to_string(w[j]) + "]";
      aufruf += ";";
      const Matrix ist = uebersetzt(g.qubits, aufruf);
      // The tolerance absorbs the rounding that builds up over long expansions such as that of
      // c3x.
      EXPECT_LT(abstand(ist, einbetten(w, g.lehrbuch)), 1e-12) << aufruf;
    }
  }
}

TEST(Bibliothek, TripleControlledXFlipsOnlyWhenAllControlsAreSet) {
  // The same check on a wider register with spectator qubits and scattered operands.
  const Matrix m = uebersetzt(5, "c3x q[4], q[0], q[3], q[1];");
  for (std::size_t i = 0; i < m.size(); ++i) {
    const bool alle = bit(i, 4) && bit(i, 0) && bit(i, 3);
    // 2 is the bit of qubit 1. Input 25 has qubits 0, 3 and 4 set and must go to 27; input 24
    // lacks qubit 0 and stays.
    const std::size_t ziel = alle ? i ^ 2u : i;
    // Comparing with a real 1 also rules out a leftover phase on any column.
    for (std::size_t r = 0; r < m.size(); ++r) EXPECT_LT(std::abs(m[r][i] - C(r == ziel ? 1.0 : 0.0)), 1e-12);
  }
}

}  // namespace
