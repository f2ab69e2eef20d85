// Kernels on the frame method's active vector (bit i of an index is slot i): Pauli rotations with and
// without a new slot, slot-controlled Paulis, H / S-dagger on one slot and parity folds. Large vectors
// are split over short-lived std::threads (never the worker pool), which write disjoint amplitudes.
#pragma once

#include <algorithm>
#include <bit>
#include <complex>
#include <cstdint>
#include <string_view>
#include <thread>
#include <vector>

#include "core/workers.h"
#include "stabilizer/pauli.h"

namespace rf {

using Amp = std::complex<double>;
using Vec = std::vector<Amp>;

inline constexpr double kSqrtHalf = 0.7071067811865475;

// Inserts bit value `o` at position t into k (the bits of k at t and above move up by one).
inline uint64_t ins(uint64_t k, int t, uint64_t o = 0) {
  const uint64_t low = k & ((uint64_t{1} << t) - 1);
  return ((k - low) << 1) | (o << t) | low;
}

inline double sign_of(uint64_t m) { return (std::popcount(m) & 1) ? -1.0 : 1.0; }

// i^e for e mod 4.
inline Amp ipow(int e) {
  static const Amp table[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  return table[e & 3];
}

// Runs body(begin, end) over [0, items): inline unless `threaded`, else on min(run_threads, 20) threads,
// each taking one contiguous range of ceil(items / T) items; joined before returning.
template <class F>
void par(uint64_t items, bool threaded, F&& body) {
  const int t = std::min(ph::run_threads, 20);
  if (!threaded || t < 2 || items == 0) {
    body(uint64_t{0}, items);
    return;
  }
  const uint64_t chunk = (items + t - 1) / t;
  std::vector<std::thread> threads;
  try {
    for (int j = 0; j < t; ++j) {
      const uint64_t b = j * chunk, e = std::min(items, b + chunk);
      if (b >= e) break;
      threads.emplace_back([&body, b, e] { body(b, e); });
    }
  } catch (...) {
    for (auto& th : threads) th.join();
    throw;
  }
  for (auto& th : threads) th.join();
}

// exp(−i·angle/2·i^phase·X^x·Z^z); with activates = 1 a new top slot in |0⟩ is added first and the
// operator carries an extra X on it (x and z name old slots only).
void apply_op(Vec& a, int activates, double angle, uint64_t x, uint64_t z, int phase);

// Applies p (over slots, without the control) to the part of the vector whose slot `control` is set.
void apply_cq(Vec& a, int control, const ps::Pauli& p);

// Hadamard on `slot` when the name begins with H, otherwise S-dagger.
void apply_one(Vec& a, std::string_view gate, int slot);

// X on `slot` where the parity of the slots in `mask` is odd.
void apply_parity(Vec& a, int slot, uint64_t mask);

}  // namespace rf
