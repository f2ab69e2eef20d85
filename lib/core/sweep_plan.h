// The sweep planner of the blocked engine: cuts a run of operations into sweeps (several operations on
// one tile of registers between a load and a store) and single operations, with each sweep's
// micro-operations prepared for the tile positions.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/block_ops.h"

namespace ph::blk {

// Sweeps: several operations applied to a tile of registers between one load and one store.
// A sweep covers consecutive operations of the run that together name at most K positions at or above
// the lane count ("across" positions); in-lane matrices, phases and diagonal tables fit every sweep. The
// block is cut into tiles of 2^K registers (the lanes times every combination of the K positions); each
// tile is loaded once, takes the sweep's operations in run order and is stored once. Every operation
// mixes amplitudes only inside a tile, so each amplitude sees the operations of one pass per operation,
// in the same order; only the traffic between the block and the registers shrinks. Terms that are
// exactly zero (the real parts of RX-like off-diagonals, the imaginary parts of a real table) are left
// out of the products.

enum MicroKind : int { kMAcross, kMAcrossDiag, kMLane, kMLaneDiag, kMTableReal, kMTable, kMPhase, kMPair };

constexpr int micro_code(int kind, int form, int index) { return kind * 32 + form * 4 + index; }

template <int W>
struct Micro {
  alignas(64) double sr[W], si[W], pr[W], pi[W];  // lanes: new = s a + p a(partner); phase: s only
  Mat m{};                                         // across matrices and diagonals
  const Op* op = nullptr;
  const double* dr = nullptr;  // tables: real parts, imaginary parts
  const double* di = nullptr;
  u64 outside = 0;             // phase: positions outside the tile that must all be 1
  unsigned regs = 0;           // phase: bit v set when register v of the tile has every across bit
  int code = 0;
  bool skip0 = false;          // across diagonal: m00 is exactly 1
  // Pair (4x4 matrix): new = sum over the deltas d of c[class][d] * (amplitude at pair index ^ d), the
  // class being the pair bits held in across positions. Coefficients: per class and d, W real parts then
  // W imaginary parts.
  const double* pc = nullptr;
};

// The code of a pair micro-operation from the slots of its two positions (0 to 2: a lane bit, 3 + a:
// across index a); above every other code.
constexpr int pair_code(int slot0, int slot1) { return kMPair * 32 + slot0 * 6 + slot1; }

template <int W, int K>
struct Step {
  const Op* single = nullptr;  // an operation applied on its own, or null for a sweep
  int pos[K] = {};
  std::vector<Micro<W>> micros;
  std::vector<double> coef;    // pair coefficients of the micros, 8 spare doubles to start on a line
};

constexpr int lane_bits(int w) { return w == 8 ? 3 : w == 4 ? 2 : 1; }

// The form that picks a sweep's arithmetic for a non-diagonal matrix.
inline int sweep_form(const Mat& m) {
  if (m.r00 == 1.0 && m.i00 == 0.0 && m.r11 == 1.0 && m.i11 == 0.0) {
    if (m.i01 == 0.0 && m.i10 == 0.0) return kUnitReal;
    return m.r01 == 0.0 && m.r10 == 0.0 ? kUnitImag : kUnitGeneral;
  }
  if (real_mat(m)) return kReal;
  if (m.i00 != 0.0 || m.i11 != 0.0) return kGeneral;
  return m.r01 == 0.0 && m.r10 == 0.0 ? kImagOff : kRealDiagonal;
}

// Fills the fields of a micro-operation that depend on the sweep's tile positions.
template <int W, int K>
void finish_micro(Micro<W>& u, const int* pos, u64 size) {
  constexpr int LB = lane_bits(W);
  const Op& op = *u.op;
  u64 tile = 0;
  for (int a = 0; a < K; ++a) tile |= u64{1} << pos[a];
  auto index_of = [&](int p) {
    for (int a = 0; a < K; ++a)
      if (pos[a] == p) return a;
    return 0;
  };
  auto set_lane = [&](int l, cplx self, cplx other) {
    u.sr[l] = self.real();
    u.si[l] = self.imag();
    u.pr[l] = other.real();
    u.pi[l] = other.imag();
  };
  switch (op.kind) {
    case kMatrix: {
      u.m = mat_of(op);
      const bool diagonal = diagonal_matrix(op);
      if (op.target < LB) {
        const int s = 1 << op.target;
        for (int l = 0; l < W; ++l) {
          const bool one = (l & s) != 0;
          set_lane(l, one ? op.matrix[3] : op.matrix[0], one ? op.matrix[2] : op.matrix[1]);
        }
        u.regs = (1u << (1 << K)) - 1;  // a lane diagonal scales every register (as a phase would)
        u.code = diagonal ? micro_code(kMLaneDiag, 0, 0) : micro_code(kMLane, sweep_form(u.m), op.target);
      } else {
        u.skip0 = u.m.r00 == 1.0 && u.m.i00 == 0.0;
        u.code = diagonal ? micro_code(kMAcrossDiag, 0, index_of(op.target))
                          : micro_code(kMAcross, sweep_form(u.m), index_of(op.target));
      }
      return;
    }
    case kPhase: {
      const u64 lanes = W - 1, low = op.mask & lanes;
      for (int l = 0; l < W; ++l) set_lane(l, (static_cast<u64>(l) & low) == low ? op.phase : cplx(1.0, 0.0), 0.0);
      u.outside = op.mask & ~lanes & ~tile;
      u.regs = 0;
      for (unsigned v = 0; v < (1u << K); ++v) {
        bool all = true;
        for (int a = 0; a < K; ++a)
          if ((op.mask >> pos[a] & 1) && !(v >> a & 1)) all = false;
        if (all) u.regs |= 1u << v;
      }
      u.code = micro_code(kMPhase, op.phase.imag() == 0.0 ? kReal : kGeneral, 0);
      return;
    }
    case kPair: {
      // Pair index bit 0 = target, bit 1 = second; each either a lane bit or an across index.
      auto slot = [&](int p) { return p < LB ? p : 3 + index_of(p); };
      u.code = pair_code(slot(op.target), slot(op.second));
      return;
    }
    case kDiagonal: {
      u.dr = op.diagonal->data();
      u.di = u.dr + size;
      bool real = true;
      for (u64 j = 0; j < size && real; ++j) real = u.di[j] == 0.0;
      u.code = real ? micro_code(kMTableReal, 0, 0) : micro_code(kMTable, 0, 0);
      return;
    }
    default:
      return;
  }
}

// The coefficients of a pair micro (32 W doubles at `at`): for class c (the pair bits held in across
// positions) and delta d, lane l's output amplitude has pair index x (its lane and class bits) and takes
// matrix4[x][x ^ d] times the amplitude whose pair index is x ^ d.
template <int W, int K>
void pair_coefficients(const Micro<W>& u, double* at) {
  constexpr int LB = lane_bits(W);
  const Op& op = *u.op;
  const std::array<cplx, 16>& m = *op.matrix4;
  const int t[2] = {op.target, op.second};
  for (int c = 0; c < 4; ++c)
    for (int d = 0; d < 4; ++d)
      for (int l = 0; l < W; ++l) {
        int x = 0;
        for (int b = 0; b < 2; ++b) {
          const int value = t[b] < LB ? (l >> t[b]) & 1 : (c >> b) & 1;
          x |= value << b;
        }
        const cplx v = m[static_cast<size_t>(4 * x + (x ^ d))];
        at[(c * 4 + d) * 2 * W + l] = v.real();
        at[(c * 4 + d) * 2 * W + W + l] = v.imag();
      }
}

// Cuts the run into sweeps and single operations (kinds 1, 2 and 4, applied by apply_op).
template <int W, int K>
std::vector<Step<W, K>> plan_steps(const Op* ops, u64 count, int bits) {
  constexpr int LB = lane_bits(W);
  const u64 size = u64{1} << bits;
  std::vector<Step<W, K>> steps;
  u64 across = 0;
  bool open = false;
  auto close = [&] {
    if (!open) return;
    Step<W, K>& s = steps.back();
    u64 chosen = across;
    for (int p = LB; p < bits && __builtin_popcountll(chosen) < K; ++p) chosen |= u64{1} << p;
    for (int a = 0; a < K; ++a) {
      s.pos[a] = __builtin_ctzll(chosen);
      chosen &= chosen - 1;
    }
    size_t pairs = 0;
    for (Micro<W>& u : s.micros) {
      finish_micro<W, K>(u, s.pos, size);
      if (u.op->kind == kPair) ++pairs;
    }
    if (pairs) {
      s.coef.assign(pairs * 32 * W + 8, 0.0);
      double* at = s.coef.data() + ((8 - (reinterpret_cast<uintptr_t>(s.coef.data()) / 8) % 8) % 8);
      for (Micro<W>& u : s.micros) {
        if (u.op->kind != kPair) continue;
        pair_coefficients<W, K>(u, at);
        u.pc = at;
        at += 32 * W;
      }
    }
    open = false;
    across = 0;
  };
  for (u64 k = 0; k < count; ++k) {
    const Op& op = ops[k];
    const bool sweepable = op.kind == kMatrix || op.kind == kPhase || op.kind == kDiagonal || op.kind == kPair;
    if (!sweepable) {
      close();
      steps.emplace_back();
      steps.back().single = &op;
      continue;
    }
    if (op.kind == kMatrix && op.target >= LB) {
      const u64 b = u64{1} << op.target;
      if (open && !(across & b) && __builtin_popcountll(across) == K) close();
      across |= b;
    }
    if (op.kind == kPair) {
      const u64 b = ((u64{1} << op.target) | (u64{1} << op.second)) & ~((u64{1} << LB) - 1);
      if (open && __builtin_popcountll(across | b) > K) close();
      across |= b;
    }
    if (!open) {
      steps.emplace_back();
      open = true;
    }
    steps.back().micros.emplace_back();
    steps.back().micros.back().op = &op;
  }
  close();
  return steps;
}

}  // namespace ph::blk
