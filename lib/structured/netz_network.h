// A unitary circuit as a tensor network (qubits start in |0⟩, closed qubits projected onto given bits)
// and its simplification, which folds every tensor of at most two legs into a neighbour. Every label that
// is not open occurs in exactly two tensors, an open label in one.
#pragma once

#include <vector>

#include "structured/netz.h"
#include "structured/netz_tensor.h"

namespace netz {

struct Network {
  std::vector<Tensor> tensors;  // positions are the tensor ids
  std::vector<int> open;        // labels left open, in result order
};

// Tensor ids: start states 0..n-1, one per gate, then the projections of the closed qubits in ascending
// order. bits holds one value per qubit (0, anything else counts as 1). Refusals of gate_matrix pass.
Network build_network(int n, const std::vector<Gate>& gates, const std::vector<int>& bits,
                      const std::vector<int>& open_qubits);

// In place; protected tensors (ids in *keep, may be null) never absorb and are never absorbed, and on
// return *keep holds their new ids.
void simplify(Network& net, std::vector<int>* keep = nullptr);

}  // namespace netz
