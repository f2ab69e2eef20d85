// The random-circuit families of the dense benchmarks, as gate lists and as program text: (a) a random
// one-qubit gate on every qubit (RX(pi/2), RY(pi/2) or the pi/2 rotation about (X+Y)/sqrt(2)) and a CZ
// brickwork; (b) random-angle RX, RY, RZ rotations on every qubit and a CX brickwork.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/program.h"

namespace bench_families {

inline std::vector<ph::Gate> random_circuit(int n, int depth, uint64_t seed) {
  std::mt19937_64 rng(seed);
  const double pi = std::acos(-1.0);
  const ph::Gate one_qubit[3] = {{"RX", {}, {pi / 2}, -1, 0, 0},
                                 {"RY", {}, {pi / 2}, -1, 0, 0},
                                 {"U", {}, {pi / 2, -pi / 4, pi / 4}, -1, 0, 0}};
  const ph::Gate cz{"CZ", {}, {}, -1, 0, 0};
  std::vector<ph::Gate> gates;
  int last[64];
  std::fill(last, last + 64, -1);
  for (int layer = 0; layer < depth; ++layer) {
    for (int q = 0; q < n; ++q) {
      int kind;
      do kind = static_cast<int>(rng() % 3);
      while (kind == last[q]);  // never the same gate twice in a row on a qubit
      last[q] = kind;
      ph::Gate g = one_qubit[kind];
      g.wires = {q};
      gates.push_back(g);
    }
    for (int q = layer % 2; q + 1 < n; q += 2) {
      ph::Gate g = cz;
      g.wires = {q, q + 1};
      gates.push_back(g);
    }
  }
  return gates;
}

inline std::vector<ph::Gate> rotations_cx(int n, int depth, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> angle(0.0, 6.283185307179586);
  const ph::Gate rotation[3] = {{"RX", {}, {}, -1, 0, 0}, {"RY", {}, {}, -1, 0, 0}, {"RZ", {}, {}, -1, 0, 0}};
  const ph::Gate cx{"CX", {}, {}, -1, 0, 0};
  std::vector<ph::Gate> gates;
  for (int layer = 0; layer < depth; ++layer) {
    for (int q = 0; q < n; ++q) {
      ph::Gate g = rotation[rng() % 3];
      g.wires = {q};
      g.params = {angle(rng)};
      gates.push_back(g);
    }
    for (int q = layer % 2; q + 1 < n; q += 2) {
      ph::Gate g = cx;
      g.wires = {q, q + 1};
      gates.push_back(g);
    }
  }
  return gates;
}

// The gates as the body of a program: one line per gate, angles with 17 significant digits.
inline std::string program_text(const std::string& header, const std::vector<ph::Gate>& gates) {
  std::string text = header + "\n";
  for (const ph::Gate& g : gates) {
    text += g.name;
    for (int w : g.wires) {
      text += ' ';
      text += std::to_string(w);
    }
    for (double p : g.params) {
      char buf[40];
      const auto r = std::to_chars(buf, buf + sizeof buf, p, std::chars_format::general, 17);
      text += ' ';
      text.append(buf, r.ptr);
    }
    text += '\n';
  }
  return text;
}

}  // namespace bench_families
