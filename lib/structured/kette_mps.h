// A matrix-product state on a chain of n qubits: one tensor per chain position, qubits moved along the
// chain by neighbour exchanges, bonds kept exact by pivoted QR (refusing, never cutting, when a bond
// would pass the limit). Used by one thread; shots may be drawn from several threads at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "structured/kette_qr.h"
#include "structured/netz.h"

namespace kette {

struct Site {
  uint64_t left = 1, right = 1;
  std::vector<cplx> t = {1.0, 0.0};  // entry (l, s, r) at (l·2 + s)·right + r
};

class MPS {
 public:
  using Clock = std::chrono::steady_clock;

  // n sites in state 0; qubit_at = order.
  MPS(int n, const std::vector<int>& order, uint64_t bond_limit, double limit_s, unsigned threads,
      Clock::time_point start);

  // Applies a gate of one to three wires (three: the Toffoli of controls 0, 1 and target 2).
  void gate(const netz::Gate& g);
  void right_canonical();
  // Real part of ⟨Π Z over the mask's qubits⟩; mask 0 gives the squared norm.
  double zexp(uint64_t mask) const;
  // One shot drawn from the (right-canonical) state: bit q is qubit q's outcome.
  uint64_t sample(std::mt19937_64& rng) const;

  int n() const { return n_; }
  uint64_t max_bond() const { return max_bond_; }
  uint64_t splits() const { return splits_; }
  // Seconds spent in factorisations and in matrix products while building (for the benchmarks).
  double qr_seconds() const { return qr_seconds_; }
  double gemm_seconds() const { return gemm_seconds_; }
  const std::vector<int>& qubit_at() const { return qubit_at_; }
  const Site& site(int p) const { return sites_[static_cast<size_t>(p)]; }

 private:
  void one(int qubit, const std::vector<cplx>& u);
  void two_sites(int i, const std::vector<cplx>& g);
  void budget(const char* phase);
  double seconds() const;

  int n_;
  std::vector<Site> sites_;
  std::vector<int> site_of_;
  std::vector<int> qubit_at_;
  uint64_t bond_limit_;
  double limit_s_;
  unsigned threads_;
  Clock::time_point start_;
  uint64_t max_bond_ = 1;
  uint64_t splits_ = 0;
  double qr_seconds_ = 0;
  double gemm_seconds_ = 0;
};

}  // namespace kette
