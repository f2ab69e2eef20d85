#include "core/sweep_order.h"

#include <bit>

namespace ph::blk {

namespace {

constexpr uint64_t kAll = ~uint64_t{0};

// Tile positions a sweep needs for the operation (as the planner counts them); kAll for the operations
// that are steps of their own.
uint64_t tile_need(const Op& op, uint64_t lanes) {
  switch (op.kind) {
    case kMatrix: return bit(op.target) & ~lanes;
    case kPair: return (bit(op.target) | bit(op.second)) & ~lanes;
    case kPhase:
    case kDiagonal: return 0;
    default: return kAll;
  }
}

}  // namespace

std::vector<Op> order_for_sweeps(const Op* ops, uint64_t count, int lane_bits, int tile_positions) {
  // Each group looks this far ahead of its first operation, so that a long run costs linear time.
  constexpr uint64_t kWindow = 512;
  const uint64_t lanes = low_mask(lane_bits);
  std::vector<char> done(count, 0);
  std::vector<uint64_t> order;
  order.reserve(count);
  uint64_t first = 0;
  while (first < count) {
    uint64_t tile = 0, passed = 0;
    bool taken = false;
    for (uint64_t i = first; i < count && i < first + kWindow; ++i) {
      if (done[i]) continue;
      const Op& op = ops[i];
      const uint64_t need = tile_need(op, lanes);
      const uint64_t touched = op_positions(op, kAll);
      if (need == kAll) {
        if (!taken && passed == 0) {
          done[i] = 1;
          order.push_back(i);
        }
        break;
      }
      if ((touched & passed) || std::popcount(tile | need) > tile_positions) {
        passed |= touched;
        if (passed == kAll) break;
        continue;
      }
      tile |= need;
      done[i] = 1;
      order.push_back(i);
      taken = true;
    }
    while (first < count && done[first]) ++first;
  }
  bool same = true;
  for (uint64_t k = 0; k < count && same; ++k) same = order[k] == k;
  if (same) return {};
  std::vector<Op> out;
  out.reserve(count);
  for (uint64_t k : order) out.push_back(ops[k]);
  return out;
}

}  // namespace ph::blk
