// Test circuits: a brickwork of `layers` layers on n qubits as native instruction lines (RX and RZ on every
// qubit, then CX or CZ on neighbouring pairs, offset by one in every other layer), seeded.
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace testing {

inline std::string brickwork(int n, int layers, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(0.1, 3.0);
  std::string body;
  for (int l = 0; l < layers; ++l) {
    for (int q = 0; q < n; ++q)
      body += "RX " + std::to_string(q) + " " + std::to_string(u(rng)) + "\nRZ " + std::to_string(q) + " " +
              std::to_string(u(rng)) + "\n";
    for (int q = l % 2; q + 1 < n; q += 2)
      body += std::string(l % 3 == 2 ? "CZ " : "CX ") + std::to_string(q) + " " + std::to_string(q + 1) + "\n";
  }
  return body;
}

}  // namespace testing
