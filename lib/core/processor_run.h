// The processor run shared by the dense step and the split method: queued operations applied to a list
// of dense states of one width that share one qubit layout, in blocked runs on the low positions with
// batched qubit permutations in between. Runs on the thread holding the API lock; the states' loops use
// the worker pool.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/op.h"
#include "core/state.h"

namespace ph {

// Which qubit sits at which bit position of every state of the list.
struct Layout {
  std::vector<int> position_of, qubit_at;

  explicit Layout(int w);
  uint64_t to_positions(uint64_t qubits) const;
  uint64_t to_qubits(uint64_t positions) const;
  // The operation with its qubits renumbered to bit positions.
  Op translate(const Op& op) const;
  void swap_positions(int a, int b);
};

// Qubits an operation touches (every qubit of a w-qubit group for kinds 5, 6 and 7).
uint64_t qubit_mask(const Op& op, int w);

// Run and permutation counts of one processor run.
struct RunCounts {
  uint64_t runs = 0;
  uint64_t permutations = 0;
};

// Applies every operation of `ops` not yet marked in `applied` to each state of `states` (all of
// `layout.position_of.size()` qubits), marking them; operations name qubits, the layout maps them to
// positions. A run takes the operations that fit below `low_bits` positions and cross no deferred one;
// MARK and DIFFUSE operations that come first are handed to `whole` as one stretch of consecutive ones
// (already translated), which applies them in order or throws. Polls the cancel byte before each run
// ("Cancelled") and stores the progress counters (total = ops.size(), done = first open operation); with
// `progress_from`, the caller owns the total and done = progress_from + first open operation. Scratch
// buffers stay with the states.
void processor_run(const std::vector<State*>& states, const std::vector<Op>& ops, std::vector<uint8_t>& applied,
                   Layout& layout, int low_bits, const std::function<void(const std::vector<Op>&)>& whole,
                   RunCounts& counts, std::optional<uint64_t> progress_from = std::nullopt);

}  // namespace ph
