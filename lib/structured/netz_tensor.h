// Tensors of the network methods: every leg has dimension 2, the first leg is the most significant bit
// of the entry index. Re-layout for another leg order and contraction of two tensors over their shared
// labels (through netz::gemm). Plain values; no shared state.
#pragma once

#include <complex>
#include <vector>

namespace netz {

struct Tensor {
  std::vector<int> legs;
  std::vector<std::complex<double>> data;  // 2^legs.size() entries
};

// The entries of `t` laid out for the leg order `order` (a permutation of t.legs). Throws
// std::logic_error("permute: Bein fehlt") when a leg of t is not in order.
std::vector<std::complex<double>> permuted(const Tensor& t, const std::vector<int>& order);

// A·B summed over every label the two share; legs: A's free legs, then B's free legs.
Tensor contract(const Tensor& a, const Tensor& b);

}  // namespace netz
