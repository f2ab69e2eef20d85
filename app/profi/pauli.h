// Reading a Pauli product such as "Z0 Z1" or "x0*y3" for n qubits: the basis-change lines that turn it into
// a Z product, the mask of its qubits and its normal form ("Z0 X1"). Refusals are ProfiFehler without line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ProfiRechner {

struct Pauli {
  std::vector<std::string> drehung;
  uint64_t maske = 0;
  std::string norm;
};

Pauli pauli(std::string_view produkt, int64_t qubits);

}  // namespace ProfiRechner
