// The dense state of one qubit group: 2^n double-precision amplitudes, bit q of an index = position q.
// Used by the thread holding the API lock; parallel operations write disjoint ranges on the pool, so a
// result depends on run_threads but never on thread timing. Random draws happen on the calling thread.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/amps.h"
#include "core/op.h"
#include "core/random.h"

namespace ph {

struct State {
  explicit State(int qubits) : n(qubits) {}
  State(State&&) = default;
  State& operator=(State&&) = default;
  // Gives both buffers to the spare pool.
  ~State();

  // Replaces `amps` by a zero-filled buffer of 2^n amplitudes (the old buffer is released, not kept).
  void materialize();

  // Bit positions where an amplitude may hold a 1: every amplitude whose index has a 1 outside them is
  // zero. All positions (nothing known) unless the caller that wrote the amplitudes narrows it; blocked
  // runs and bit exchanges keep it, every other change of the state resets it to all positions. A
  // blocked run leaves the blocks it knows to be zero untouched (neither computed nor faulted in).
  uint64_t support = ~uint64_t{0};

  // Applies a kind 0 to 5 operation to the whole state.
  void full(const Op& op);

  // X on position q.
  void flip(int q);

  // Sum of squared magnitudes (an amplitude with an infinite part counts +infinity).
  double norm() const;

  // Projective measurement of position q: one draw; collapses and renormalises to 1.
  // "Invalid measurement state" / "Impossible measurement branch" (invalid argument) before any change.
  int measure(int q, Rng& rng);

  // One amplitude-damping step of strength gamma on position q, as a quantum trajectory (one draw).
  // "Invalid damping state" / "Impossible damping branch" (invalid argument) before any change.
  void damping(int q, double gamma, Rng& rng);

  // Inversion of every amplitude about the mean.
  void diffuse();

  // Applies a stretch of unconditioned MARK and DIFFUSE operations in order, in two passes over the state
  // whatever its length, when it holds at least two DIFFUSE and every MARK inside the state names the same
  // amplitude: every other amplitude then takes the same map x -> c - x per DIFFUSE, so the stretch is one
  // affine map for them, and a scalar recursion (with the amplitude sum followed through the MARKs, which
  // a DIFFUSE leaves unchanged) gives the marked one and each c. False, with nothing changed, for any
  // other stretch.
  bool grover_stretch(const std::vector<Op>& stretch);

  // Applies an operation that may be conditioned, random or non-unitary; `bits` are the classical bits.
  void dynamic_op(const Op& op, std::vector<int>& bits, Rng& rng);

  // Exchanges bit positions pair by pair, in list order. Pairs with no position in common (the permutations
  // of a blocked run) are exchanged in place; others go through the scratch buffer. A position outside
  // the state: std::logic_error, nothing changed. A cancel seen during an in-place exchange leaves the
  // state garbled and throws the runtime error "Cancelled".
  void swap_bits(const std::vector<std::pair<int, int>>& pairs);

  // Applies the unitary operations ops[first, last) block by block: each block of 2^bits consecutive
  // amplitudes is loaded once, takes every operation, and is stored once; blocks that `support` rules
  // out stay as they are (zero). Every position the operations
  // name must lie below bits; a kind 5 table must hold 2 * 2^bits doubles. A cancel seen during the run
  // leaves it partly applied and throws the runtime error "Cancelled".
  void blocked(const std::vector<Op>& ops, unsigned long first, unsigned long last, int bits);

  unsigned long long size() const { return 1ULL << n; }

  int n;
  Amps amps;
  Amps scratch;

 private:
  void swap_in_place(const std::vector<std::pair<int, int>>& pairs, uint64_t named);
  void swap_through_scratch(const std::vector<std::pair<int, int>>& pairs);
};

}  // namespace ph
