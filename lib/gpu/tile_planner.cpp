/*
 * Cuts a list of operations into tiles, each a set of state bits worked on together. plan_tiles
 * first lets Planner find diagonal groups, which fit any tile, then repeatedly takes the first
 * open operation, chooses a mask around it and sweeps the rest of the list for operations that
 * fit. An operation left behind blocks its bits, so a later one may overtake it only when they
 * share none. Whole-state operations run alone between tiles. Grouping and sweep both read and set
 * the `applied` marks, and the loop ends when no operation is open.
 */
#include "gpu/tile_planner.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <deque>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/compile.h"
#include "core/run_state.h"
#include "core/settings.h"
#include "gpu/pair_fusion.h"

namespace ph {

namespace {

constexpr size_t kLookAhead = 8192;
// Bounds the open operations one score() call examines; choose_mask repeats that call for each
// candidate bit every time it adds one.
constexpr size_t kScoreOps = 4096;

bool is_whole(const Op& op) { return op.kind == kMark || op.kind == kDiffuse; }

bool diagonal_one(const Op& op) { return !conditioned(op) && op.kind == kMatrix && diagonal_matrix(op); }

// State bits an operation touches.
uint64_t wires_of(const Op& op, uint64_t all) {
  // A kDiagonal touches the whole width, so it fits only a tile as wide as the group.
  switch (op.kind) {
    case kControlled:
    case kMultiX: return op.mask | bit(op.target);
    case kPhase: return op.mask;
    case kSwap:
    case kPair: return bit(op.target) | bit(op.second);
    case kDiagonal:
    case kMark:
    case kDiffuse: return all;
    default: return bit(op.target);
  }
}

// Renumbers an operation's positions to tile-local ones (the number of tile bits below each position).
Op to_local(const Op& op, uint64_t mask) {
  // With mask 0b10011, position 4 has two tile bits below it and becomes 2.
  auto local = [mask](int q) { return std::popcount(mask & (bit(q) - 1)); };
  auto local_mask = [&](uint64_t m) {
    uint64_t r = 0;
    for (; m != 0; m &= m - 1) r |= bit(local(std::countr_zero(m)));
    return r;
  };
  Op r = op;
  switch (op.kind) {
    case kMatrix:
    case kControlled:
    case kMultiX:
      r.target = local(op.target);
      r.mask = local_mask(op.mask);
      break;
    case kPhase: r.mask = local_mask(op.mask); break;
    case kSwap:
    case kPair:
      r.target = local(op.target);
      r.second = local(op.second);
      break;
    default: break;
  }
  return r;
}

std::string fixed(double v, int digits) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, digits);
  return std::string(buf, r.ptr);
}

struct Planner {
  GpuState& gs;
  const std::vector<Op>& ops;
  int w;
  std::vector<uint8_t>& applied;
  uint64_t all;
  // Tile width and the bits that belong to every mask; plan_tiles sets both, and sizes the vectors
  // below, before calling any method.
  int a = 0;
  uint64_t low = 0;
  std::vector<uint64_t> wires;
  std::vector<GpuState::GD> gd;
  std::vector<size_t> cover_end;  // the operation stands for ops[i .. cover_end[i]]

  Planner(GpuState& g, const std::vector<Op>& o, int width, std::vector<uint8_t>& done)
      : gs(g), ops(o), w(width), applied(done), all(low_mask(width)) {}

  // Records lone one-qubit diagonals, and runs of CX, diagonals on its target, same CX, as single
  // entries in gd. The run must be consecutive: an applied or conditioned operation in between
  // ends it.
  void diagonal_groups(size_t start) {
    for (size_t j = start; j < ops.size(); ++j) {
      const Op& op = ops[j];
      if (applied[j] || conditioned(op)) continue;
      if (diagonal_one(op)) {
        gd[j] = GpuState::GD{1, 0, bit(op.target), op.matrix[0], op.matrix[3]};
        continue;
      }
      if (op.kind != kMultiX || std::popcount(op.mask) != 1) continue;
      const int t = op.target;
      auto joins = [&](size_t k) {
        const Op& x = ops[k];
        return !applied[k] && !conditioned(x) &&
               ((x.kind == kMatrix && x.target == t && diagonal_matrix(x)) || (x.kind == kPhase && x.mask == bit(t)));
      };
      if (j + 1 >= ops.size() || !joins(j + 1)) continue;
      // Products of the run's factors for target 0 and 1. A phase acts only on 1, so it leaves d0
      // alone.
      cplx d0(1, 0), d1(1, 0);
      size_t e = j + 1;
      for (; e < ops.size() && joins(e); ++e) {
        const Op& x = ops[e];
        if (x.kind == kMatrix) {
          d0 *= x.matrix[0];
          d1 *= x.matrix[3];
        } else {
          d1 *= x.phase;
        }
      }
      if (e >= ops.size() || applied[e] || conditioned(ops[e]) || ops[e].kind != kMultiX || ops[e].target != t ||
          ops[e].mask != op.mask)
        continue;
      // Between the two CX the target holds control xor target, so the parity of both bits picks
      // the factor: 00 and 11 get d0, 01 and 10 get d1.
      gd[j] = GpuState::GD{1, 0, op.mask | bit(t), d0, d1};
      cover_end[j] = e;
      // The first CX now stands for the run; marking the others keeps the sweep from applying them
      // twice.
      for (size_t k = j + 1; k <= e; ++k) applied[k] = 1;
      j = e;
    }
  }

  // Operations one tile with mask m would take from i on.
  int score(size_t i, uint64_t m) const {
    // Follows the blocking rule of the sweep in plan_tiles without applying anything. For mask
    // bits 0 and 1, the list H0, CX(0,5), H0, H1 scores 2: the CX blocks bits 0 and 5, so the
    // second H0 must wait. Active diagonals add nothing, since they fit whichever mask is chosen.
    uint64_t blocked = 0;
    int s = 0;
    size_t examined = 0;
    for (size_t k = i; k < ops.size() && examined < kScoreOps && blocked != all; ++k) {
      if (applied[k]) continue;
      ++examined;
      const uint64_t x = is_whole(ops[k]) ? all : wires[k];
      if (x & blocked) blocked |= x;
      else if ((x & ~m) != 0 && !gd[k].active) blocked |= x;
      else if (!gd[k].active) ++s;
    }
    return s;
  }

  // Adds bits from the lowest up until the mask holds `limit` of them: 0b0001 plus 0b1010 with
  // limit 2 gives 0b0011.
  static uint64_t add_bits(uint64_t mask, uint64_t bits, int limit) {
    for (; bits != 0 && std::popcount(mask) < limit; bits &= bits - 1) mask |= bits & (~bits + 1);
    return mask;
  }

  uint64_t choose_mask(size_t i) const {
    uint64_t look = low;
    // The first open operation must fit, or the sweep could not take it. A diagonal group needs no
    // room, as it may reach outside the tile.
    if (!gd[i].active) {
      look = add_bits(look, wires[i] & ~look, a);
      if ((wires[i] & ~look) != 0) throw std::invalid_argument("Gate wider than the GPU tile");
    }
    for (size_t k = i + 1; k < ops.size() && k <= i + kLookAhead && std::popcount(look) < a; ++k) {
      if (applied[k] || gd[k].active || is_whole(ops[k])) continue;
      look = add_bits(look, wires[k] & ~look, a);
    }
    // GpuState::tiles refuses a mask without exactly a bits, so spare room is filled with the
    // lowest free positions.
    look = add_bits(look, all & ~look, a);
    if (first_use().gpu_plan == 0) return look;
    // Second candidate: grows from the required bits, each round adding the bit that lets the tile
    // take the most operations. Equal scores keep the lowest position.
    uint64_t scored = low | (gd[i].active ? 0 : wires[i]);
    while (std::popcount(scored) < a) {
      int best = -1, best_score = -1;
      for (int x = 0; x < w; ++x) {
        if ((scored >> x) & 1) continue;
        const int s = score(i, scored | bit(x));
        if (s > best_score) best = x, best_score = s;
      }
      if (best < 0) break;
      scored |= bit(best);
    }
    if (std::popcount(scored) != a) return look;
    return score(i, look) > score(i, scored) ? look : scored;
  }
};

}  // namespace

void plan_tiles(GpuState& gs, const std::vector<Op>& ops, int w, std::vector<uint8_t>& applied, std::mt19937_64& rng,
                uint64_t& tiles) {
  gs.warm();
  // Device time of earlier work (the state's clearing, the last run's sums) is not a tile's.
  phm::gpu_ms();
  Planner p(gs, ops, w, applied);
  const int limit = GpuState::tile_limit(gs.bytes_per_amp);
  // A given B can only narrow the tile, never widen it past the device limit or the group.
  p.a = std::min(w, gs.B_given ? std::min<int>(limit, static_cast<int>(gs.B)) : limit);
  const int lp = std::min(p.a, gs.L);
  p.low = low_mask(lp);
  p.wires.resize(ops.size());
  for (size_t i = 0; i < ops.size(); ++i) p.wires[i] = wires_of(ops[i], p.all) & p.all;
  p.gd.assign(ops.size(), GpuState::GD{});
  p.cover_end.resize(ops.size());
  for (size_t i = 0; i < ops.size(); ++i) p.cover_end[i] = i;
  auto next_open = [&](size_t from) {
    while (from < ops.size() && applied[from]) ++from;
    return from;
  };
  size_t i = next_open(0);
  if (first_use().gpu_gd) p.diagonal_groups(i);
  progress_total.store(ops.size());
  progress_done.store(i);

  std::vector<int> bits;
  std::deque<std::pair<size_t, uint64_t>> queue;  // a tile's next operation, its last command buffer
  std::vector<Op> pending, tile_ops;
  std::vector<GpuState::GD> tile_gds;
  // Moves the gathered tile-local operations into the tile, merged where possible. Each gets an
  // inactive GD so that tile_ops and tile_gds stay index for index.
  auto flush = [&] {
    if (pending.empty()) return;
    if (settings().gpu_pairs && pending.size() > 1) merge_pairs(pending, w, gs.single != 0);
    merge_diagonals(pending, p.a);
    for (Op& op : pending) {
      tile_ops.push_back(std::move(op));
      tile_gds.push_back(GpuState::GD{});
    }
    pending.clear();
  };
  while ((i = next_open(i)) < ops.size()) {
    poll_cancel();
    if (is_whole(ops[i])) {
      gs.dynamic_op(ops[i], bits, rng);
      applied[i] = 1;
      continue;
    }
    const uint64_t mask = p.choose_mask(i);
    tile_ops.clear();
    tile_gds.clear();
    uint64_t blocked = 0;
    bool took = false;
    for (size_t k = i; k < ops.size() && blocked != p.all; ++k) {
      if (applied[k]) continue;
      const Op& op = ops[k];
      // Nothing behind a whole-state operation may move ahead of it, so the tile ends here.
      if (is_whole(op)) break;
      const uint64_t x = p.wires[k];
      if (x & blocked) {
        blocked |= x;
      } else if ((x & ~mask) != 0) {
        if (!p.gd[k].active) {
          blocked |= x;
          continue;
        }
        // Earlier local operations must go in first, because the diagonal may share bits with
        // them.
        flush();
        tile_ops.push_back(op);
        tile_gds.push_back(p.gd[k]);
        applied[k] = 1;
        took = true;
      } else {
        // Inside the mask a group is written out again as its single operations, so they can take
        // part in the merging.
        for (size_t m = k; m <= p.cover_end[k]; ++m) pending.push_back(to_local(ops[m], mask));
        applied[k] = 1;
        took = true;
      }
    }
    flush();
    // Without this the loop would retry the same operation forever. A group of width 0 ends here:
    // p.all is 0, so the sweep never starts.
    if (!took) throw std::invalid_argument("GPU planner made no progress");
    gs.tiles(tile_ops, p.a, mask, tile_gds);
    ++tiles;
    i = next_open(i);
    // Everything before i is finished once the last buffer submitted so far has finished.
    queue.push_back({i, phm::submitted()});
    phm::drossel(first_use().gpu_unterwegs);
    // Progress counts the tiles whose command buffers have all finished.
    for (; !queue.empty() && queue.front().second <= phm::finished(); queue.pop_front())
      progress_done.store(queue.front().first);
    poll_cancel();
  }
  phm::sync();
  progress_done.store(ops.size());
  if (gs.profile) {
    const std::string line = "PROFILE gesamt: " + std::to_string(gs.runs) + " Läufe, Kernel " +
                             fixed(gs.kernel_ms + phm::gpu_ms(), 1) + " ms\n";
    std::fputs(line.c_str(), stderr);
  }
  gs.runs = 0;
  gs.kernel_ms = 0;
}

}  // namespace ph
