/*
 * Applies a queue of operations to dense states by alternating two steps: it gathers operations
 * whose qubits sit on the low bit positions into one run, then permutes qubits so that the first
 * operation left open fits there too. Operations name qubits while the states are indexed by
 * position, so each operation is translated through the layout before it is applied. The states
 * and the layout must change together, which is why every exchange made on the states is repeated
 * in the layout. An operation may overtake a deferred one only if the two share no qubit.
 */
#include "core/processor_run.h"

#include <utility>

#include "core/blocked.h"
#include "core/compile.h"
#include "core/run_state.h"

namespace ph {

namespace {

bool whole_state(const Op& op) { return op.kind == kMark || op.kind == kDiffuse; }

}  // namespace

Layout::Layout(int w) : position_of(static_cast<size_t>(w)), qubit_at(static_cast<size_t>(w)) {
  for (int q = 0; q < w; ++q) position_of[static_cast<size_t>(q)] = qubit_at[static_cast<size_t>(q)] = q;
}

uint64_t Layout::to_positions(uint64_t qubits) const {
  uint64_t m = 0;
  // Each step takes the lowest set bit and clears it. With qubit 0 at position 3 and qubit 2 at
  // position 1, the set 0b101 becomes 0b1010.
  for (; qubits; qubits &= qubits - 1) m |= bit(position_of[static_cast<size_t>(__builtin_ctzll(qubits))]);
  return m;
}

uint64_t Layout::to_qubits(uint64_t positions) const {
  uint64_t m = 0;
  for (; positions; positions &= positions - 1) m |= bit(qubit_at[static_cast<size_t>(__builtin_ctzll(positions))]);
  return m;
}

// Only the fields a kind uses are renumbered. A marked basis state is translated like a qubit set,
// because each of its 1 bits moves with its qubit and the 0 bits stay 0.
Op Layout::translate(const Op& op) const {
  Op t = op;
  if (op.kind == kMatrix || op.kind == kControlled || op.kind == kMultiX || op.kind == kSwap)
    t.target = position_of[static_cast<size_t>(op.target)];
  if (op.kind == kSwap) t.second = position_of[static_cast<size_t>(op.second)];
  if (op.kind == kControlled || op.kind == kMultiX || op.kind == kPhase) t.mask = to_positions(op.mask);
  if (op.kind == kMark) t.marked = to_positions(op.marked);
  return t;
}

// qubit_at is exchanged first and position_of is then rebuilt from it, so the two tables remain
// inverses of each other.
void Layout::swap_positions(int a, int b) {
  std::swap(qubit_at[static_cast<size_t>(a)], qubit_at[static_cast<size_t>(b)]);
  position_of[static_cast<size_t>(qubit_at[static_cast<size_t>(a)])] = a;
  position_of[static_cast<size_t>(qubit_at[static_cast<size_t>(b)])] = b;
}

uint64_t qubit_mask(const Op& op, int w) {
  switch (op.kind) {
    case kMatrix:
    case kMeasure:
    case kReset:
    case kBitFlip:
    case kPhaseFlip:
    case kDamp: return bit(op.target);
    case kControlled:
    case kMultiX: return bit(op.target) | op.mask;
    case kPhase: return op.mask;
    case kSwap:
    case kPair: return bit(op.target) | bit(op.second);
    default: return low_mask(w);
  }
}

void processor_run(const std::vector<State*>& states, const std::vector<Op>& ops, std::vector<uint8_t>& applied,
                   Layout& layout, int low_bits, const std::function<void(const std::vector<Op>&)>& whole,
                   RunCounts& counts, std::optional<uint64_t> progress_from) {
  const int w = static_cast<int>(layout.position_of.size());
  const int B = low_bits;
  const uint64_t all = low_mask(w);
  const uint64_t low = low_mask(B);
  if (!progress_from) progress_total.store(ops.size());
  size_t start = 0;
  // Runs can take later operations early, so finished entries may lie anywhere behind the first
  // open one.
  auto first_open = [&](size_t from) {
    while (from < ops.size() && applied[from]) ++from;
    return from;
  };
  for (;;) {
    start = first_open(start);
    if (start >= ops.size()) return;
    poll_cancel();
    progress_done.store(progress_from.value_or(0) + start);

    // Collect a run of operations that act below B and do not cross deferred ones.
    std::vector<Op> run;
    // Qubits of the operations deferred so far. With B = 2 and qubits at their own positions, take
    // H 0, CX 1 3, X 1, X 0: CX blocks qubits 1 and 3, X 1 must wait behind it, and X 0 may still
    // join H 0. Once every qubit is blocked, nothing later can join.
    uint64_t blocked = 0;
    for (size_t i = start; i < ops.size() && blocked != all; ++i) {
      if (applied[i]) continue;
      const Op& op = ops[i];
      // Such an operation involves every qubit, so nothing behind it may be moved in front.
      if (whole_state(op)) break;
      const uint64_t qubits = qubit_mask(op, w);
      if ((qubits & blocked) || (layout.to_positions(qubits) & ~low)) {
        blocked |= qubits;
        continue;
      }
      run.push_back(layout.translate(op));
      applied[i] = 1;
    }
    if (!run.empty()) {
      merge_diagonals(run, B, table_stretch_min());
      for (State* s : states) s->blocked(run, 0, run.size(), B);
      ++counts.runs;
    }
    start = first_open(start);
    if (start >= ops.size()) return;
    const Op& op = ops[start];
    if (whole_state(op)) {
      std::vector<Op> stretch;
      for (size_t i = start; i < ops.size() && !applied[i] && whole_state(ops[i]); ++i) stretch.push_back(layout.translate(ops[i]));
      whole(stretch);
      // Marked only after `whole` returns, so a stretch that throws stays open.
      for (size_t i = 0; i < stretch.size(); ++i) applied[start + i] = 1;
      continue;
    }
    if (!(layout.to_positions(qubit_mask(op, w)) & ~low)) continue;  // blocked only by order: next run takes it

    // Bring the operation's qubits, and those the coming operations need, below B.
    std::vector<int> wanted;
    // Wanted qubits are gathered by priority and capped at B: the open operation's own, then those
    // of coming operations, then qubits already low. The open operation must touch at most B
    // qubits, or no permutation could make it fit.
    uint64_t wanted_set = 0;
    auto want = [&](uint64_t qubits) {
      for (; qubits && static_cast<int>(wanted.size()) < B; qubits &= qubits - 1) {
        const int q = __builtin_ctzll(qubits);
        if (!(wanted_set & bit(q))) {
          wanted_set |= bit(q);
          wanted.push_back(q);
        }
      }
    };
    want(qubit_mask(op, w));
    // The look-ahead stops after 8192 operations, which bounds the cost of planning one
    // permutation.
    for (size_t i = start + 1; i < ops.size() && i <= start + 8192 && static_cast<int>(wanted.size()) < B; ++i)
      if (!applied[i] && !whole_state(ops[i])) want(qubit_mask(ops[i], w));
    for (int p = 0; p < B && static_cast<int>(wanted.size()) < B; ++p)
      want(bit(layout.qubit_at[static_cast<size_t>(p)]));
    std::vector<int> free_positions, incoming;
    // Low positions holding unwanted qubits are given up from the top down. With B = 3, qubits at
    // their own positions and 5, 0, 1 wanted, position 2 is free and the only pair is (2, 5).
    for (int p = B - 1; p >= 0; --p)
      if (!(wanted_set & bit(layout.qubit_at[static_cast<size_t>(p)]))) free_positions.push_back(p);
    for (int q : wanted)
      if (layout.position_of[static_cast<size_t>(q)] >= B) incoming.push_back(layout.position_of[static_cast<size_t>(q)]);
    std::vector<std::pair<int, int>> pairs;
    for (size_t k = 0; k < incoming.size() && k < free_positions.size(); ++k) pairs.emplace_back(free_positions[k], incoming[k]);
    for (State* s : states) s->swap_bits(pairs);
    // Without this the next translation would use the old positions. The pairs share no position,
    // so their order does not matter.
    for (const auto& [a, b] : pairs) layout.swap_positions(a, b);
    ++counts.permutations;
  }
}

}  // namespace ph
