// The Pauli-sum method: a stabilizer state K|0..0> under k Pauli rotations, written as a sum of Pauli
// cosets acting on the stabilizer state. Built once per group; z and sample only read it. Runs on the
// caller's thread; failures are std::invalid_argument (a std::length_error "vector" for k >= 60).
#pragma once

#include <complex>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/program.h"
#include "core/random.h"
#include "stabilizer/clifford.h"
#include "stabilizer/pauli.h"

namespace ps {

// G·P·G† for the Clifford gate `g` named by its name ("Not a Clifford gate" for any other name).
Pauli conj_through(Pauli p, const ph::Gate& g);

// Canonical description of a stabilizer state |psi> on at most 64 qubits.
struct StabState {
  int32_t n = 0;
  int32_t rank = 0;                               // X-type generators; the support has 2^rank points
  uint64_t support_base = 0;                      // one point x0 of the support
  std::vector<std::pair<int32_t, Pauli>> xgens;   // (pivot qubit, generator), pivots ascending
  std::vector<std::pair<int32_t, Pauli>> basis;   // echelon basis of the stabilizer group, n entries

  explicit StabState(const cl::Clifford& tableau);
  StabState() = default;

  // Reduces (x, z) by `basis`. True when nothing remains; then *tau is the phase of the product T of the
  // generators used (T has the Pauli's x and z, and T|psi> = |psi>).
  bool reduce(uint64_t x, uint64_t z, int32_t* tau) const;
  // True when (x, z) equals a stabilizer group element up to a phase.
  bool congruent(uint64_t x, uint64_t z) const;
};

class PauliSum {
 public:
  // n: qubits; gates: passed but not read; tableau: the Clifford part; rotations: (axis, angle) in
  // program order, each axis already carried through the later Clifford gates.
  PauliSum(int n, const std::vector<ph::Gate>& gates, const cl::Clifford& tableau,
           const std::vector<std::pair<Pauli, double>>& rotations);

  // <Phi| Z^mask |Phi> ("Pauli sum: Z value not real" when the imaginary part is 1e-9 or more).
  double z(uint64_t mask) const;

  // Rejection sampling over the coset supports: exactly three draws per try; at most 2,000,000 tries
  // per shot ("Pauli sum: sampling did not converge"); answers the cancel byte between tries. Memory:
  // the shot words, one record per support group and at most 64 MB of cached amplitudes.
  std::vector<uint64_t> sample(int shots, ph::Rng& rng) const;

  int32_t n() const { return n_; }
  int32_t rotations() const { return rotations_; }
  size_t cosets() const { return coef_.size(); }

 private:
  uint64_t reduce_by_kernel(uint64_t s) const;

  int32_t n_ = 0;
  int32_t rotations_ = 0;
  StabState stab_;
  std::vector<std::complex<double>> coef_;
  std::vector<Pauli> reps_;
  std::vector<uint64_t> rep_masks_;
  std::vector<Pauli> axes_;  // the rotation axes P_j, for the sampler's amplitude cache
  std::vector<int64_t> coset_of_;
  std::vector<std::pair<int32_t, uint64_t>> kernel_;
};

}  // namespace ps
