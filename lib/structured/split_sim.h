// The split simulator: a group held as a sum over branch pairs A_i ⊗ B_i of dense states of its two
// halves. Operations inside a half are queued and applied in blocked runs; a bridge (CX, CZ or CP across
// the cut) doubles the branches. Used on the group runner's thread; loops run on the worker pool.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/op.h"
#include "core/processor_run.h"
#include "core/random.h"
#include "core/state.h"
#include "structured/split.h"

namespace sp {

// One half: its branch states, all with the same qubit layout, and its queued operations.
class Side {
 public:
  explicit Side(int qubits);

  // Applies and clears the queued operations ("Cancelled" when cancelled, "split: dynamic op" for a MARK
  // or DIFFUSE); permutation scratch buffers go back to the spare pool afterwards. Progress as the
  // processor run stores it, continuing from `progress_from` when given.
  void flush(std::optional<uint64_t> progress_from = std::nullopt);
  // Appends a copy of every branch: branch m + i copies branch i.
  void duplicate();
  // Zeroes, in branch i, every amplitude whose qubit q (the half's numbering) differs from v.
  void project(uint64_t i, int q, int v);
  // Applies the row-major 2 x 2 matrix to qubit q of branch i.
  void apply_single(uint64_t i, int q, const std::array<ph::cplx, 4>& m);
  // Brings every qubit back to the bit position equal to its number, in every branch.
  void restore_order();

  int n;
  std::vector<ph::State> branches;
  ph::Layout layout;
  std::vector<ph::Op> pending;
  uint64_t runs = 0;
  uint64_t permutations = 0;
};

class Sim {
 public:
  Sim(const Plan& plan, int n, ph::Rng& rng);

  // Queues an operation on its half or applies it as a bridge; another operation across the cut:
  // "split: bridge shape" (invalid argument).
  void step(const ph::Op& op);
  // Applies the queued operations of both halves. Progress done counts the operations applied so far
  // (the caller stores the total), so it only grows over the steps of a run.
  void flush();
  // Expectation of the product of Z over the mask's qubits (both halves flushed and restored).
  double z(uint64_t mask);
  // One word per shot, bit q = qubit q: half A from its marginal, half B given half A.
  std::vector<uint64_t> sample(int shots, int n);

  int size_a, size_b;
  std::vector<int> local;
  std::vector<uint8_t> side;
  Side half_a, half_b;
  int bridges = 0;
  uint64_t applied = 0;  // operations applied to the branches so far
  ph::Rng& rng;

 private:
  Side& half(int q) { return side[static_cast<size_t>(q)] ? half_b : half_a; }
  ph::Op localize(const ph::Op& op) const;
};

}  // namespace sp
