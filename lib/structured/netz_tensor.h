// Tensors of the network methods: every leg has dimension 2, the first leg is the most significant bit
// of the entry index. Re-layout for another leg order and contraction of two tensors over their shared
// labels (through netz::gemm). Plain values; a `Spare` belongs to one caller.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace netz {

struct Tensor {
  std::vector<int> legs;
  std::vector<std::complex<double>> data;  // 2^legs.size() entries
};

// Storage that a sequence of contractions no longer needs, handed to later tensors of a fitting size so
// that they need no fresh pages. Holds at most `limit` bytes of storage; the oldest goes first.
class Spare {
 public:
  explicit Spare(size_t limit_bytes) : limit_(limit_bytes) {}
  // `size` entries of any contents.
  std::vector<std::complex<double>> take(size_t size);
  void give(std::vector<std::complex<double>>&& v);
  void raise_limit(size_t limit_bytes) { limit_ = limit_bytes > limit_ ? limit_bytes : limit_; }

 private:
  size_t limit_;
  size_t held_ = 0;
  std::vector<std::vector<std::complex<double>>> kept_;
};

// The entries of `t` laid out for the leg order `order` (a permutation of t.legs). Throws
// std::logic_error("permute: Bein fehlt") when a leg of t is not in order. Large tensors are laid out
// on the library's worker pool (netz::THREADS parts).
std::vector<std::complex<double>> permuted(const Tensor& t, const std::vector<int>& order, Spare* spare = nullptr);

// A·B summed over every label the two share; legs: A's free legs, then B's free legs. With `spare`, the
// re-laid operands come from and go back to it, and so may the result's storage.
Tensor contract(const Tensor& a, const Tensor& b, Spare* spare = nullptr);

}  // namespace netz
