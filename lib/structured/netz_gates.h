// The 22 gate matrices of the network methods and the gate as a tensor. A gate on k wires has a
// 2^k × 2^k row-major matrix (row = output, column = input; wire i is bit i of either index). Unknown
// names and missing angles throw netz::Refusal with code "netz_ungueltig".
#pragma once

#include <complex>
#include <vector>

#include "structured/netz.h"
#include "structured/netz_tensor.h"

namespace netz {

std::vector<std::complex<double>> gate_matrix(const Gate& gate);

// Legs: outputs of wires k-1 .. 0, then inputs of wires k-1 .. 0 (labels given in wire order); conjugate
// takes the complex conjugate of every entry (no transpose).
Tensor gate_tensor(const Gate& gate, bool conjugate, const std::vector<int>& outputs, const std::vector<int>& inputs);

}  // namespace netz
