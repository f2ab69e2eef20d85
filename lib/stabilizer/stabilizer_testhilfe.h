// Test-only reference models of the stabilizer and frame methods, written from the gates' matrices and
// Pauli algebra alone and sharing no code with the library: random circuits, one dense simulator, and <Z>
// by carrying the Pauli product back through the gates (exact bits for Clifford circuits, a Pauli sum for any).
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/program.h"

namespace ph::testing {

using C = std::complex<double>;

inline Gate gate(std::string name, std::vector<int> wires, std::vector<double> params = {}) {
  Gate g;
  g.name = std::move(name);
  g.wires = std::move(wires);
  g.params = std::move(params);
  return g;
}

// The gate's matrix on its wires; local index bit k is wire k. 2×2 or 4×4, row-major.
inline std::vector<C> matrix(const Gate& g) {
  const double pi = std::acos(-1.0);
  const C i(0, 1);
  const double t = g.params.empty() ? 0.0 : g.params[0];
  const double c = std::cos(t / 2), s = std::sin(t / 2);
  const std::string& n = g.name;
  auto diag = [](C a, C b) { return std::vector<C>{a, 0, 0, b}; };
  if (n == "I") return diag(1, 1);
  if (n == "H") { const double h = 1 / std::sqrt(2.0); return {h, h, h, -h}; }
  if (n == "X") return {0, 1, 1, 0};
  if (n == "Y") return {0, -i, i, 0};
  if (n == "Z") return diag(1, -1);
  if (n == "S") return diag(1, i);
  if (n == "SDG") return diag(1, -i);
  if (n == "T") return diag(1, std::exp(i * (pi / 4)));
  if (n == "TDG") return diag(1, std::exp(-i * (pi / 4)));
  if (n == "RX") return {c, -i * s, -i * s, c};
  if (n == "RY") return {c, -s, s, c};
  if (n == "RZ") return diag(std::exp(-i * (t / 2)), std::exp(i * (t / 2)));
  if (n == "P") return diag(1, std::exp(i * t));
  if (g.wires.size() != 2) throw std::runtime_error("reference: unknown gate " + n);
  // Two-qubit gates: wire 0 is bit 0 (control), wire 1 is bit 1 (target).
  std::vector<C> m(16, 0);
  if (n == "SWAP") {
    m[0] = m[15] = 1;
    m[1 * 4 + 2] = m[2 * 4 + 1] = 1;
    return m;
  }
  if (n != "CX" && n != "CY" && n != "CZ") throw std::runtime_error("reference: unknown gate " + n);
  const std::vector<C> u = n == "CX" ? std::vector<C>{0, 1, 1, 0} : n == "CY" ? std::vector<C>{0, -i, i, 0}
                                                                             : std::vector<C>{1, 0, 0, -1};
  m[0] = m[2 * 4 + 2] = 1;  // control 0: identity on indices 0 and 2
  // control 1: indices 1 (target 0) and 3 (target 1)
  m[1 * 4 + 1] = u[0];
  m[1 * 4 + 3] = u[1];
  m[3 * 4 + 1] = u[2];
  m[3 * 4 + 3] = u[3];
  return m;
}

// Applies one gate to a state vector; basis index bit q = qubit q.
inline void apply_gate(std::vector<C>& a, const Gate& g) {
  const std::vector<C> m = matrix(g);
  if (g.wires.size() == 1) {
    const size_t b = size_t{1} << g.wires[0];
    for (size_t k = 0; k < a.size(); ++k) {
      if (k & b) continue;
      const C a0 = a[k], a1 = a[k | b];
      a[k] = m[0] * a0 + m[1] * a1;
      a[k | b] = m[2] * a0 + m[3] * a1;
    }
  } else {
    const size_t b0 = size_t{1} << g.wires[0], b1 = size_t{1} << g.wires[1];
    for (size_t k = 0; k < a.size(); ++k) {
      if (k & (b0 | b1)) continue;
      const size_t idx[4] = {k, k | b0, k | b1, k | b0 | b1};
      C in[4], out[4];
      for (int r = 0; r < 4; ++r) in[r] = a[idx[r]];
      for (int r = 0; r < 4; ++r) {
        out[r] = 0;
        for (int cc = 0; cc < 4; ++cc) out[r] += m[r * 4 + cc] * in[cc];
      }
      for (int r = 0; r < 4; ++r) a[idx[r]] = out[r];
    }
  }
}

inline std::vector<double> probabilities(const std::vector<C>& a) {
  std::vector<double> p(a.size());
  for (size_t k = 0; k < a.size(); ++k) p[k] = std::norm(a[k]);
  return p;
}

inline double dense_z(const std::vector<C>& a, uint64_t mask) {
  double e = 0;
  for (size_t k = 0; k < a.size(); ++k) e += ((__builtin_popcountll(k & mask) & 1) ? -1.0 : 1.0) * std::norm(a[k]);
  return e;
}

// Dense state of n qubits (n <= 20) from |0…0⟩.
struct Dense {
  int n;
  std::vector<C> a;
  explicit Dense(int n_) : n(n_), a(size_t{1} << n_, 0.0) { a[0] = 1.0; }
  void apply(const Gate& g) { apply_gate(a, g); }
  double z(uint64_t mask) const { return dense_z(a, mask); }
  std::vector<double> probabilities() const { return testing::probabilities(a); }
};

// The state of the circuit from |0…0⟩.
inline std::vector<C> dense_state(int n, const std::vector<Gate>& gates) {
  Dense d(n);
  for (const Gate& g : gates) d.apply(g);
  return std::move(d.a);
}

// A random circuit over the eleven Clifford names on n qubits. Only H changes the support dimension, so
// `max_h` small keeps the state close to a basis state and makes many Z products stabilizers.
inline std::vector<Gate> random_clifford(int n, int count, std::mt19937_64& rng, int max_h = 1 << 30) {
  static const char* one[] = {"I", "H", "S", "SDG", "X", "Y", "Z"};
  static const char* two[] = {"CX", "CY", "CZ", "SWAP"};
  std::vector<Gate> gates;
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
inline void back_gate(BoolPauli& p, const Gate& g) {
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
inline double reference_z(int n, const std::vector<Gate>& gates, uint64_t mask) {
  BoolPauli p{std::vector<bool>(n, false), std::vector<bool>(n, false), 0};
  for (int q = 0; q < n && q < 64; ++q) p.z[q] = (mask >> q) & 1;
  for (auto it = gates.rbegin(); it != gates.rend(); ++it) back_gate(p, *it);
  for (int q = 0; q < n; ++q)
    if (p.x[q]) return 0.0;
  return (p.k & 3) == 0 ? 1.0 : -1.0;  // a Hermitian Z-product: k is 0 or 2
}

// ⟨0|U†·Z^mask·U|0⟩ by carrying Z^mask back through the gates as a sum of Pauli strings c·X^x·Z^z.
inline double pauli_z(int /*n*/, const std::vector<Gate>& gates, uint64_t mask) {
  struct Key {
    uint64_t x, z;
    bool operator==(const Key&) const = default;
  };
  struct Hash {
    size_t operator()(const Key& k) const { return std::hash<uint64_t>()(k.x * 0x9E3779B97F4A7C15ULL ^ k.z); }
  };
  // Single-qubit Pauli matrices by (x, z): X^x Z^z.
  auto local = [](int xb, int zb) {
    std::array<C, 4> m{1, 0, 0, 1};
    if (zb) m = {1, 0, 0, -1};
    if (xb) m = {m[2], m[3], m[0], m[1]};  // X·M swaps rows
    return m;
  };
  std::unordered_map<Key, C, Hash> terms{{Key{0, mask}, C(1, 0)}};
  for (size_t gi = gates.size(); gi-- > 0;) {
    const Gate& g = gates[gi];
    const std::vector<C> u = matrix(g);
    const int k = static_cast<int>(g.wires.size());
    const int dim = 1 << k;
    // Pauli basis of the gate's wires: index bits (x0, z0, x1, z1).
    const int count = 1 << (2 * k);
    std::vector<std::vector<C>> basis(count, std::vector<C>(dim * dim));
    for (int p = 0; p < count; ++p) {
      for (int r = 0; r < dim; ++r)
        for (int c = 0; c < dim; ++c) {
          C v = 1;
          for (int w = 0; w < k; ++w) {
            const auto lm = local((p >> (2 * w)) & 1, (p >> (2 * w + 1)) & 1);
            v *= lm[((r >> w) & 1) * 2 + ((c >> w) & 1)];
          }
          basis[p][r * dim + c] = v;
        }
    }
    // table[p] = decomposition of U†·P·U.
    std::vector<std::vector<std::pair<int, C>>> table(count);
    for (int p = 0; p < count; ++p) {
      std::vector<C> m(dim * dim, 0);
      for (int r = 0; r < dim; ++r)
        for (int c = 0; c < dim; ++c) {
          C v = 0;
          for (int a = 0; a < dim; ++a)
            for (int b = 0; b < dim; ++b) v += std::conj(u[a * dim + r]) * basis[p][a * dim + b] * u[b * dim + c];
          m[r * dim + c] = v;
        }
      for (int q = 0; q < count; ++q) {
        C tr = 0;
        for (int r = 0; r < dim; ++r)
          for (int c = 0; c < dim; ++c) tr += std::conj(basis[q][r * dim + c]) * m[r * dim + c];
        tr /= dim;
        if (std::abs(tr) > 1e-14) table[p].push_back({q, tr});
      }
    }
    std::unordered_map<Key, C, Hash> next;
    next.reserve(terms.size() * 2);
    for (const auto& [key, coeff] : terms) {
      int p = 0;
      uint64_t clear = 0;
      for (int w = 0; w < k; ++w) {
        const uint64_t b = uint64_t{1} << g.wires[w];
        p |= ((key.x & b) ? 1 : 0) << (2 * w);
        p |= ((key.z & b) ? 1 : 0) << (2 * w + 1);
        clear |= b;
      }
      for (const auto& [q, c] : table[p]) {
        Key nk{key.x & ~clear, key.z & ~clear};
        for (int w = 0; w < k; ++w) {
          const uint64_t b = uint64_t{1} << g.wires[w];
          if ((q >> (2 * w)) & 1) nk.x |= b;
          if ((q >> (2 * w + 1)) & 1) nk.z |= b;
        }
        next[nk] += coeff * c;
      }
    }
    terms.clear();
    for (const auto& [key, c] : next)
      if (std::abs(c) > 1e-15) terms.emplace(key, c);
  }
  C total = 0;
  for (const auto& [key, c] : terms)
    if (key.x == 0) total += c;
  return total.real();
}

// A random circuit of Clifford gates and `rotations` rotations (T, TDG, RX, RY, RZ, P with random
// angles) and `cliffords` Clifford gates on n qubits, after H on a random half of the qubits.
inline std::vector<Gate> random_circuit(int n, int rotations, int cliffords, uint64_t seed, bool t_only = false) {
  std::mt19937_64 rng(seed);
  std::uniform_int_distribution<int> wire(0, n - 1);
  std::uniform_real_distribution<double> angle(-3.0, 3.0);
  static const char* one[] = {"H", "S", "SDG", "X", "Y", "Z", "I"};
  static const char* two[] = {"CX", "CY", "CZ", "SWAP"};
  static const char* rot[] = {"T", "TDG", "RX", "RY", "RZ", "P"};
  std::vector<Gate> gates;
  // Start with a layer of H so that rotations see superpositions.
  for (int q = 0; q < n; ++q)
    if (rng() & 1) gates.push_back(gate("H", {q}));
  const int total = rotations + cliffords;
  int placed_rot = 0;
  for (int k = 0; k < total; ++k) {
    const bool want_rot = placed_rot < rotations &&
                          static_cast<int>(rng() % static_cast<uint64_t>(total - k)) < rotations - placed_rot;
    if (want_rot) {
      const char* name = t_only ? (rng() & 1 ? "T" : "TDG") : rot[rng() % 6];
      std::string nm = name;
      if (nm == "T" || nm == "TDG") gates.push_back(gate(nm, {wire(rng)}));
      else gates.push_back(gate(nm, {wire(rng)}, {angle(rng)}));
      ++placed_rot;
    } else if (n >= 2 && rng() % 2) {
      const int a = wire(rng);
      int b = wire(rng);
      while (b == a) b = wire(rng);
      gates.push_back(gate(two[rng() % 4], {a, b}));
    } else {
      gates.push_back(gate(one[rng() % 7], {wire(rng)}));
    }
  }
  return gates;
}

// A Clifford+T circuit on n qubits whose superpositions stay on the first `window` qubits: basis-
// permuting Clifford gates (X, S, CX, CZ, SWAP) on all qubits, T gates between H, S and CX gates on the window,
// and basis-permuting gates on all qubits again. The frame sees every qubit entangled, while Z products
// keep values that are mostly neither 0 nor ±1.
inline std::vector<Gate> wide_circuit(int n, int t, int window, uint64_t seed) {
  std::mt19937_64 rng(seed);
  auto permuting = [&](std::vector<Gate>& out, int count) {
    static const char* names[] = {"X", "S", "CX", "CZ", "SWAP", "CX"};
    for (int k = 0; k < count; ++k) {
      const std::string name = names[rng() % 6];
      const int a = static_cast<int>(rng() % n);
      if (name == "X" || name == "S") {
        out.push_back(gate(name, {a}));
        continue;
      }
      int b = static_cast<int>(rng() % n);
      while (b == a) b = static_cast<int>(rng() % n);
      out.push_back(gate(name, {a, b}));
    }
  };
  std::vector<Gate> gates;
  permuting(gates, 2 * n);
  for (int q = 0; q < window; ++q) gates.push_back(gate("H", {q}));
  for (int k = 0; k < t; ++k) {
    const int q = static_cast<int>(rng() % window);
    gates.push_back(gate(rng() % 2 ? "T" : "TDG", {q}));
    gates.push_back(gate("H", {q}));
    if (rng() % 3 == 0) gates.push_back(gate("S", {q}));
    if (rng() % 2) gates.push_back(gate("CX", {q, static_cast<int>((q + 1 + rng() % (window - 1)) % window)}));
  }
  permuting(gates, 2 * n);
  return gates;
}

// Chi-square of observed counts against probabilities, bins with expectation below 5 merged; returns
// (statistic, degrees of freedom).
inline std::pair<double, int> chi_square(const std::vector<double>& p, const std::unordered_map<uint64_t, long>& counts,
                                         long shots) {
  double stat = 0, rest_e = 0, rest_o = 0;
  int bins = 0;
  for (size_t k = 0; k < p.size(); ++k) {
    const double e = p[k] * shots;
    const auto it = counts.find(k);
    const double o = it == counts.end() ? 0.0 : static_cast<double>(it->second);
    if (e < 5) {
      rest_e += e;
      rest_o += o;
      continue;
    }
    stat += (o - e) * (o - e) / e;
    ++bins;
  }
  if (rest_e >= 5) {
    stat += (rest_o - rest_e) * (rest_o - rest_e) / rest_e;
    ++bins;
  } else if (rest_o > 3 * rest_e + 10) {
    stat += 1e9;  // outcomes where (almost) none are expected
  }
  return {stat, std::max(bins - 1, 1)};
}

inline bool chi_square_ok(const std::pair<double, int>& r) {
  return r.first < r.second + 6 * std::sqrt(2.0 * r.second) + 10;
}

}  // namespace ph::testing
