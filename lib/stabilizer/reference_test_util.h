// Test-only reference models, written independently of the library's tableau code: random Clifford
// circuits, <Z> by backward Pauli propagation with plain per-qubit bits, and a small dense simulator.
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <bit>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/program.h"

namespace reftest {

inline ph::Gate gate(const std::string& name, std::vector<int> wires, std::vector<double> params = {}) {
  ph::Gate g;
  g.name = name;
  g.wires = std::move(wires);
  g.params = std::move(params);
  return g;
}

// A random circuit over the eleven Clifford names on n qubits. Only H changes the support dimension, so
// `max_h` small keeps the state close to a basis state and makes many Z products stabilizers.
inline std::vector<ph::Gate> random_clifford(int n, int count, std::mt19937_64& rng, int max_h = 1 << 30) {
  static const char* one[] = {"I", "H", "S", "SDG", "X", "Y", "Z"};
  static const char* two[] = {"CX", "CY", "CZ", "SWAP"};
  std::vector<ph::Gate> gates;
  for (int i = 0; i < count; ++i) {
    const int a = static_cast<int>(rng() % n);
    if (n >= 2 && rng() % 3 == 0) {
      int b = static_cast<int>(rng() % (n - 1));
      if (b >= a) ++b;
      gates.push_back(gate(two[rng() % 4], {a, b}));
    } else {
      const char* name = one[rng() % 7];
      if (std::string(name) == "H" && max_h-- <= 0) name = "S";
      gates.push_back(gate(name, {a}));
    }
  }
  return gates;
}

// i^k X^x Z^z over n qubits, one bool pair per qubit.
struct BoolPauli {
  std::vector<bool> x, z;
  int k = 0;
};

// P <- G† P G for the primitive gates, done qubit by qubit.
inline void back_h(BoolPauli& p, int q) {
  if (p.x[q] && p.z[q]) p.k += 2;
  const bool t = p.x[q];
  p.x[q] = p.z[q];
  p.z[q] = t;
}
inline void back_s(BoolPauli& p, int q) {  // S† X S = -i X Z
  if (p.x[q]) {
    p.k += 3;
    p.z[q] = !p.z[q];
  }
}
inline void back_cx(BoolPauli& p, int a, int b) {  // CX is phase-free in the X-before-Z form
  if (p.x[a]) p.x[b] = !p.x[b];
  if (p.z[b]) p.z[a] = !p.z[a];
}

// Applies G† P G for one named Clifford gate, as a product of H, S and CX: G† P G = g_1† ... g_m† P g_m ... g_1
// for G = g_m ... g_1, so the primitives are taken last to first.
inline void back_gate(BoolPauli& p, const ph::Gate& g) {
  const int a = g.wires[0];
  const int b = g.wires.size() > 1 ? g.wires[1] : 0;
  const std::string& n = g.name;
  std::vector<std::pair<char, int>> seq;  // primitives in circuit order: 'h', 's', 'c' (cx a b), 'd' (cx b a)
  if (n == "I") {
  } else if (n == "H") seq = {{'h', a}};
  else if (n == "S") seq = {{'s', a}};
  else if (n == "SDG") seq = {{'s', a}, {'s', a}, {'s', a}};
  else if (n == "Z") seq = {{'s', a}, {'s', a}};
  else if (n == "X") seq = {{'h', a}, {'s', a}, {'s', a}, {'h', a}};
  else if (n == "Y") seq = {{'h', a}, {'s', a}, {'s', a}, {'h', a}, {'s', a}, {'s', a}};
  else if (n == "CX") seq = {{'c', 0}};
  else if (n == "CZ") seq = {{'h', b}, {'c', 0}, {'h', b}};
  else if (n == "CY") seq = {{'s', b}, {'s', b}, {'s', b}, {'c', 0}, {'s', b}};
  else if (n == "SWAP") seq = {{'c', 0}, {'d', 0}, {'c', 0}};
  for (auto it = seq.rbegin(); it != seq.rend(); ++it) {
    switch (it->first) {
      case 'h': back_h(p, it->second); break;
      case 's': back_s(p, it->second); break;
      case 'c': back_cx(p, a, b); break;
      case 'd': back_cx(p, b, a); break;
    }
  }
}

// <0| C† Z^mask C |0> for a Clifford circuit C: 0, +1 or -1.
inline double reference_z(int n, const std::vector<ph::Gate>& gates, uint64_t mask) {
  BoolPauli p{std::vector<bool>(n, false), std::vector<bool>(n, false), 0};
  for (int q = 0; q < n && q < 64; ++q) p.z[q] = (mask >> q) & 1;
  for (auto it = gates.rbegin(); it != gates.rend(); ++it) back_gate(p, *it);
  for (int q = 0; q < n; ++q)
    if (p.x[q]) return 0.0;
  return (p.k & 3) == 0 ? 1.0 : -1.0;  // a Hermitian Z-product: k is 0 or 2
}

// Dense state of n <= 14 qubits; basis index bit q = qubit q.
struct Dense {
  using cd = std::complex<double>;
  int n;
  std::vector<cd> a;
  explicit Dense(int n_) : n(n_), a(size_t{1} << n_, 0.0) { a[0] = 1.0; }

  void one(int q, cd m00, cd m01, cd m10, cd m11) {
    const size_t bit = size_t{1} << q;
    for (size_t i = 0; i < a.size(); ++i)
      if (!(i & bit)) {
        const cd a0 = a[i], a1 = a[i | bit];
        a[i] = m00 * a0 + m01 * a1;
        a[i | bit] = m10 * a0 + m11 * a1;
      }
  }
  void controlled(int c, int q, cd m00, cd m01, cd m10, cd m11) {
    const size_t cb = size_t{1} << c, bit = size_t{1} << q;
    for (size_t i = 0; i < a.size(); ++i)
      if ((i & cb) && !(i & bit)) {
        const cd a0 = a[i], a1 = a[i | bit];
        a[i] = m00 * a0 + m01 * a1;
        a[i | bit] = m10 * a0 + m11 * a1;
      }
  }
  void apply(const ph::Gate& g) {
    const double r = 1 / std::sqrt(2.0);
    const cd i(0, 1);
    const std::string& n_ = g.name;
    const int q = g.wires[0];
    auto th = [&] { return g.params.at(0); };
    if (n_ == "I") return;
    if (n_ == "H") return one(q, r, r, r, -r);
    if (n_ == "S") return one(q, 1, 0, 0, i);
    if (n_ == "SDG") return one(q, 1, 0, 0, -i);
    if (n_ == "X") return one(q, 0, 1, 1, 0);
    if (n_ == "Y") return one(q, 0, -i, i, 0);
    if (n_ == "Z") return one(q, 1, 0, 0, -1);
    if (n_ == "T") return one(q, 1, 0, 0, std::polar(1.0, std::acos(-1.0) / 4));
    if (n_ == "TDG") return one(q, 1, 0, 0, std::polar(1.0, -std::acos(-1.0) / 4));
    if (n_ == "P") return one(q, 1, 0, 0, std::polar(1.0, th()));
    if (n_ == "RX") return one(q, std::cos(th() / 2), -i * std::sin(th() / 2), -i * std::sin(th() / 2), std::cos(th() / 2));
    if (n_ == "RY") return one(q, std::cos(th() / 2), -std::sin(th() / 2), std::sin(th() / 2), std::cos(th() / 2));
    if (n_ == "RZ") return one(q, std::polar(1.0, -th() / 2), 0, 0, std::polar(1.0, th() / 2));
    const int b = g.wires[1];
    if (n_ == "CX") return controlled(q, b, 0, 1, 1, 0);
    if (n_ == "CY") return controlled(q, b, 0, -i, i, 0);
    if (n_ == "CZ") return controlled(q, b, 1, 0, 0, -1);
    if (n_ == "SWAP") {
      controlled(q, b, 0, 1, 1, 0);
      controlled(b, q, 0, 1, 1, 0);
      controlled(q, b, 0, 1, 1, 0);
      return;
    }
    throw std::runtime_error("reference: unknown gate " + n_);
  }
  double z(uint64_t mask) const {
    double e = 0;
    for (size_t i = 0; i < a.size(); ++i) e += std::norm(a[i]) * ((std::popcount(i & mask) & 1) ? -1 : 1);
    return e;
  }
  std::vector<double> probabilities() const {
    std::vector<double> p(a.size());
    for (size_t i = 0; i < a.size(); ++i) p[i] = std::norm(a[i]);
    return p;
  }
};

}  // namespace reftest
