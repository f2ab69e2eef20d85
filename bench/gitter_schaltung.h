// Random grid circuits of the network benchmarks: rows × cols qubits, per cycle one-qubit gates on every
// qubit and CZs along one of four neighbour patterns; and the chain brickwork of the MPS benchmarks.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "structured/netz_network.h"

namespace {

// One cycle's layer of one-qubit gates on every qubit: √X, √Y as RY(π/2), or T·H, never the pick `last`
// holds for the qubit, which then holds the new one.
inline void one_qubit_layer(std::mt19937_64& rng, std::vector<int>& last, std::vector<netz::Gate>& gates) {
  for (int q = 0; q < static_cast<int>(last.size()); ++q) {
    int pick = static_cast<int>(rng() % 3);
    while (pick == last[static_cast<size_t>(q)]) pick = static_cast<int>(rng() % 3);
    last[static_cast<size_t>(q)] = pick;
    if (pick == 0) gates.push_back({"SX", {q}, {}});
    if (pick == 1) gates.push_back({"RY", {q}, {M_PI / 2}});
    if (pick == 2) gates.push_back({"H", {q}, {}}), gates.push_back({"T", {q}, {}});
  }
}

// Qubits on a rows × cols grid (the last `missing` places left out); per cycle a layer of one-qubit gates
// (√X, √Y as RY(π/2), or T·H, never the same twice on a qubit in a row) and CZs along one of four
// neighbour patterns, cycling A, B, C, D.
inline std::vector<netz::Gate> grid_circuit(int rows, int cols, int missing, int cycles, uint64_t seed) {
  const int n = rows * cols - missing;
  std::mt19937_64 rng(seed);
  std::vector<netz::Gate> gates;
  std::vector<int> last(static_cast<size_t>(n), -1);
  const auto id = [&](int r, int c) { return r * cols + c; };
  for (int cycle = 0; cycle < cycles; ++cycle) {
    one_qubit_layer(rng, last, gates);
    const int pattern = cycle % 4;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        const bool horizontal = pattern < 2;
        const int r2 = horizontal ? r : r + 1, c2 = horizontal ? c + 1 : c;
        if (r2 >= rows || c2 >= cols) continue;
        if ((horizontal ? c : r) % 2 != pattern % 2) continue;
        const int a = id(r, c), b = id(r2, c2);
        if (a < n && b < n) gates.push_back({"CZ", {a, b}, {}});
      }
  }
  return gates;
}

// A chain of n qubits, `depth` layers of random U on every qubit and CX on neighbouring pairs (offset by one
// in every other layer), seeded alike in every benchmark.
inline std::vector<netz::Gate> brickwork(int n, int depth) {
  std::mt19937_64 rng(10);
  std::uniform_real_distribution<double> u(-3.1, 3.1);
  std::vector<netz::Gate> g;
  for (int d = 0; d < depth; ++d) {
    for (int q = 0; q < n; ++q) g.push_back({"U", {q}, {u(rng), u(rng), u(rng)}});
    for (int q = d % 2; q + 1 < n; q += 2) g.push_back({"CX", {q, q + 1}, {}});
  }
  return g;
}

}  // namespace
