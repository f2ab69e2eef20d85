/*
 * Replaces groups of operations on the same two qubits by fewer operations when an estimated cost
 * says it pays. merge_pairs() tells blk::pair_blocks() how each operation behaves, multiplies out
 * the candidate blocks and picks a replacement for each. A second comparison over the whole run
 * can then drop all 4x4 replacements together, before the run is rebuilt in order.
 */
#include "gpu/pair_fusion.h"

#include <bit>
#include <memory>
#include <stdexcept>

#include "core/block_pairs.h"
#include "core/kernel.h"
#include "core/settings.h"

namespace ph {

namespace {

enum class Kept { none, pair, three };

bool diagonal_kind(const Op& op) {
  return !conditioned(op) && (op.kind == kPhase || (op.kind == kMatrix && diagonal_matrix(op)));
}

uint64_t touched(const Op& op) {
  switch (op.kind) {
    case kMatrix: return bit(op.target);
    case kControlled:
    case kMultiX: return op.mask | bit(op.target);
    case kPhase: return op.mask;
    case kSwap:
    case kPair: return bit(op.target) | bit(op.second);
    // Other kinds count as touching all qubits, so they never pass for a gate on one pair.
    default: return ~uint64_t{0};
  }
}

bool real_matrix(const std::array<cplx, 16>& m) {
  for (const cplx& x : m)
    if (x.imag() != 0.0) return false;
  return true;
}

}  // namespace

double pair_op_cost(const Op& op) {
  switch (op.kind) {
    case kMultiX:
    case kSwap: return 0.18;
    case kPhase: return 0.14 / static_cast<double>(uint64_t{1} << std::popcount(op.mask)) + 0.18;
    case kMatrix:
    case kControlled: {
      const auto& m = op.matrix;
      double c = 0.27;
      const bool real = m[0].imag() == 0 && m[1].imag() == 0 && m[2].imag() == 0 && m[3].imag() == 0;
      const bool form4 = m[0].imag() == 0 && m[3].imag() == 0 && m[1].real() == 0 && m[2].real() == 0;
      if (diagonal_matrix(op) && m[0] == cplx(1.0, 0.0)) c = 0.07;
      else if (diagonal_matrix(op) || real || form4) c = 0.14;
      // Each control halves the matrix part of the cost: a general matrix costs 0.27 + 0.18 =
      // 0.45, with one control 0.27 / 2 + 0.18 = 0.315.
      const int controls = op.kind == kControlled ? std::popcount(op.mask) : 0;
      return c / static_cast<double>(uint64_t{1} << controls) + 0.18;
    }
    default: return 0.3;
  }
}

std::array<cplx, 16> pair_matrix(const Op& op, int q0, int q1) {
  if (op.kind > kSwap) throw std::invalid_argument("Pair fusion: unsupported gate");
  const uint64_t pair = bit(q0) | (q1 >= 0 ? bit(q1) : 0);
  if ((touched(op) & ~pair) != 0) throw std::invalid_argument("Pair fusion: gate outside the pair");
  return blk::pair_matrix(op, q0);
}

void merge_pairs(std::vector<Op>& run, int n, bool single) {
  const Settings& s = settings();
  // In single precision the two settings count only when set explicitly; otherwise both are 1.0.
  const double penalty = (!single || s.gpu_pair_penalty_set) ? s.gpu_pair_penalty : 1.0;
  const double margin = (!single || s.gpu_pair_margin_set) ? s.gpu_pair_margin : 1.0;
  const double cost = s.gpu_pair_cost;
  const std::vector<blk::PairBlock> blocks = blk::pair_blocks(run.size(), [&](uint64_t i) {
    const Op& op = run[i];
    const uint64_t w = touched(op);
    blk::PairRole role;
    // A phase with an empty mask has no qubit to join on and ends none. A three-qubit gate ends
    // only its own qubits, a conditioned operation ends all.
    const bool qualifies = !conditioned(op) && op.kind <= kSwap && std::popcount(w) <= 2 &&
                           !(op.kind == kPhase && op.mask == 0);
    if (qualifies) role.joins = w;
    else if (op.kind > kSwap || conditioned(op)) role.ends_all = true;
    else role.ends = w;
    return role;
  });

  std::vector<Kept> kept(blocks.size(), Kept::none);
  std::vector<std::vector<Op>> replacement(blocks.size());
  std::vector<double> block_sum(blocks.size(), 0.0);
  std::vector<bool> block_real(blocks.size(), false);
  bool any_pair = false;
  for (size_t b = 0; b < blocks.size(); ++b) {
    const blk::PairBlock& blk = blocks[b];
    if (blk.consumed || blk.q1 < 0 || blk.ops.size() < 2) continue;
    bool diag = true;
    double sum = 0;
    for (size_t k : blk.ops) {
      diag = diag && diagonal_kind(run[k]);
      sum += pair_op_cost(run[k]);
    }
    block_sum[b] = sum;
    // Below gpu_pair_diag_min no diagonal split is made, and 0.6 * cost is the lowest threshold
    // used further down, so such a block cannot gain and its product is not computed.
    if (diag || (n < s.gpu_pair_diag_min && sum <= 0.6 * cost)) continue;
    std::array<cplx, 16> M{};
    for (int d = 0; d < 4; ++d) M[5 * d] = 1.0;
    // Later operations multiply from the left, because the first one acts on the state first.
    for (size_t k : blk.ops) M = blk::product(pair_matrix(run[k], blk.q0, blk.q1), M);
    bool diagonal = true;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        if (r != c && M[4 * r + c] != cplx(0.0, 0.0)) diagonal = false;
    if (diagonal && n < s.gpu_pair_diag_min) continue;
    // These entries are divisors below, so none may be zero. For the diagonal (1, i, i, 1), a and
    // b2 are both (1, i) and the phase is 1 / (i * i) = -1, so index 3 gives i * i * -1 = 1.
    if (diagonal && M[0] != cplx(0, 0) && M[5] != cplx(0, 0) && M[10] != cplx(0, 0)) {
      Op a, b2, c;
      a.kind = kMatrix;
      a.target = blk.q0;
      a.matrix = {M[0], 0, 0, M[5]};
      b2.kind = kMatrix;
      b2.target = blk.q1;
      b2.matrix = {1.0, 0, 0, M[10] / M[0]};
      c.kind = kPhase;
      c.mask = bit(blk.q0) | bit(blk.q1);
      c.phase = (M[0] * M[15]) / (M[5] * M[10]);
      replacement[b] = {a, b2, c};
      kept[b] = Kept::three;
      continue;
    }
    block_real[b] = real_matrix(M);
    const double threshold = cost * (block_real[b] ? 0.6 : 1.0);
    if (sum > threshold) {
      Op f;
      f.kind = kPair;
      f.target = blk.q0;
      f.second = blk.q1;
      f.matrix4 = std::make_shared<const std::array<cplx, 16>>(M);
      replacement[b] = {f};
      kept[b] = Kept::pair;
      any_pair = true;
    }
  }
  if (any_pair) {
    std::vector<int> owner(run.size(), -1);
    for (size_t b = 0; b < blocks.size(); ++b)
      if (kept[b] != Kept::none)
        for (size_t k : blocks[b].ops) owner[k] = static_cast<int>(b);
    // Compares the whole run: operations left outside pair blocks are weighted with the penalty on
    // the fused side. With penalty and margin at 1.0 this rejects nothing, rounding aside, since
    // each pair block already beat its own threshold. A rejection drops the pair blocks only;
    // diagonal splits stay.
    double fused = 0, unfused = 0;
    for (size_t k = 0; k < run.size(); ++k) {
      const double c = pair_op_cost(run[k]);
      if (owner[k] < 0) {
        fused += penalty * c;
        unfused += c;
      } else if (kept[static_cast<size_t>(owner[k])] == Kept::three) {
        fused += penalty * c;
        unfused += c;
      } else {
        unfused += c;
      }
    }
    for (size_t b = 0; b < blocks.size(); ++b)
      if (kept[b] == Kept::pair) fused += (block_real[b] ? 0.6 : 1.0) * cost;
    if (fused > margin * unfused)
      for (Kept& k : kept)
        if (k == Kept::pair) k = Kept::none;
  }
  std::vector<int> owner(run.size(), -1);
  for (size_t b = 0; b < blocks.size(); ++b)
    if (kept[b] != Kept::none)
      for (size_t k : blocks[b].ops) owner[k] = static_cast<int>(b);
  std::vector<Op> out;
  out.reserve(run.size());
  for (size_t k = 0; k < run.size(); ++k) {
    if (owner[k] < 0) {
      out.push_back(std::move(run[k]));
      continue;
    }
    const size_t b = static_cast<size_t>(owner[k]);
    // The replacement goes in once, at the block's position, and the other members vanish. The
    // position must be the index of one of the block's own operations, or the block's effect would
    // be lost.
    if (blocks[b].position == k)
      for (Op& r : replacement[b]) out.push_back(std::move(r));
  }
  run = std::move(out);
}

}  // namespace ph
