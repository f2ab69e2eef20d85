#include "stabilizer/frame_sample.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <stdexcept>

#include "core/run_state.h"
#include "stabilizer/frame_clifford.h"

namespace rf {

namespace {

uint64_t bit(int q) { return uint64_t{1} << q; }

enum class State { kOpen, kRandom, kPivot, kFixed };

struct Generator {
  ps::Pauli p;           // in frame qubits until mapped to slots, then over slots
  uint64_t outcome = 0;  // the qubits whose Z product this generator is (up to sign)
  State state = State::kOpen;
  int slot = -1;         // claimed slot of a pivot
  int fixed = 0;         // outcome of a fixed generator
};

// g ← g·h for operators and outcome masks.
void times(Generator& g, const Generator& h) {
  g.p = ps::mul(g.p, h.p);
  g.outcome ^= h.outcome;
}

}  // namespace

std::vector<uint64_t> sample(const Program& program, Vec vec, int shots, ph::Rng& engine,
                             std::vector<double>* exact) {
  const int n = program.n;
  const uint64_t active_mask = program.active_mask;
  std::vector<Generator> gens(n);
  for (int q = 0; q < n; ++q) {
    gens[q].p = program.frame.pull(ps::pauli_z(q));
    gens[q].outcome = bit(q);
  }

  // Generators with X on a dormant qubit give fair coins; one per dormant axis absorbs the others.
  for (int m = 0; m < n; ++m) {
    if (active_mask & bit(m)) continue;
    int first = -1;
    for (int t = 0; t < n; ++t)
      if (gens[t].state == State::kOpen && (gens[t].p.x & bit(m))) {
        first = t;
        break;
      }
    if (first < 0) continue;
    gens[first].state = State::kRandom;
    for (int t = 0; t < n; ++t)
      if (t != first && (gens[t].p.x & bit(m))) times(gens[t], gens[first]);
  }

  for (Generator& g : gens) {
    if (g.state != State::kOpen) continue;
    if (g.p.x & ~active_mask) throw std::invalid_argument("Frame: dormant X left");
    g.p = {slots_of(program.slot_of, g.p.x), slots_of(program.slot_of, g.p.z & active_mask), g.p.phase};
  }

  // One pivot per slot component (X first, then Z), in qubit order.
  std::vector<int> pivots;
  for (int b = 0; b < program.active; ++b) {
    for (int comp = 0; comp < 2; ++comp) {
      int pivot = -1;
      for (int t = 0; t < n; ++t) {
        Generator& g = gens[t];
        if (g.state != State::kOpen) continue;
        if (!(((comp == 0) ? g.p.x : g.p.z) & bit(b))) continue;
        if (pivot < 0) {
          pivot = t;
          g.state = State::kPivot;
          pivots.push_back(t);
        } else {
          times(g, gens[pivot]);
        }
      }
    }
  }
  for (Generator& g : gens) {
    if (g.state != State::kOpen) continue;
    if (g.p.x != 0 || g.p.z != 0 || (g.p.phase & 1)) throw std::invalid_argument("Frame: fixed outcome not ±1");
    g.state = State::kFixed;
    g.fixed = g.p.phase == 2 ? 1 : 0;
  }

  // Reduce every pivot to Z on a slot of its own, changing the vector by the inverse gates.
  uint64_t claimed = 0;
  for (size_t k = 0; k < pivots.size(); ++k) {
    Generator& g = gens[pivots[k]];
    for (size_t e = 0; e < k; ++e) {
      const Generator& earlier = gens[pivots[e]];
      if (g.p.z & bit(earlier.slot)) times(g, earlier);
    }
    if ((g.p.x | g.p.z) & claimed) throw std::invalid_argument("Frame: pivot overlap");
    auto conj_rest = [&](auto&& conj) {
      for (size_t l = k; l < pivots.size(); ++l) gens[pivots[l]].p = conj(gens[pivots[l]].p);
    };
    int b;
    if (g.p.x != 0) {
      b = std::countr_zero(g.p.x);
      const uint64_t kx = g.p.x & ~bit(b), kz = g.p.z & ~bit(b);
      const ps::Pauli kp{kx, kz, ps::parity(kx & kz)};
      if (!ps::is_identity(kp)) {
        apply_cq(vec, b, kp);
        conj_rest([&](const ps::Pauli& p) { return conj_cq(p, b, kp); });
      }
      if (g.p.z & bit(b)) {
        apply_one(vec, "SDG", b);
        conj_rest([&](const ps::Pauli& p) { return conj_fast(p, CG{GateCode::kSdg, bit(b), 0}); });
      }
      apply_one(vec, "H", b);
      conj_rest([&](const ps::Pauli& p) { return conj_fast(p, CG{GateCode::kH, bit(b), 0}); });
    } else {
      b = std::countr_zero(g.p.z);
      if (const uint64_t l = g.p.z & ~bit(b)) {
        apply_parity(vec, b, l);
        for (uint64_t rest = l; rest; rest &= rest - 1) {
          const CG cx{GateCode::kCx, bit(std::countr_zero(rest)), bit(b)};
          conj_rest([&](const ps::Pauli& p) { return conj_fast(p, cx); });
        }
      }
    }
    if (g.p.x != 0 || g.p.z != bit(b) || (g.p.phase & 1)) throw std::invalid_argument("Frame: reduction failed");
    g.slot = b;
    claimed |= bit(b);
  }

  // inverse[j]: the generators whose outcomes XOR to the bit of qubit j.
  std::vector<uint64_t> rows(n), inverse(n);
  for (int t = 0; t < n; ++t) {
    rows[t] = gens[t].outcome;
    inverse[t] = bit(t);
  }
  for (int i = 0; i < n; ++i) {
    int k = i;
    while (k < n && !((rows[k] >> i) & 1)) ++k;
    if (k >= n) throw std::invalid_argument("Frame: measurement basis singular");
    std::swap(rows[k], rows[i]);
    std::swap(inverse[k], inverse[i]);
    for (int l = 0; l < n; ++l)
      if (l != i && ((rows[l] >> i) & 1)) {
        rows[l] ^= rows[i];
        inverse[l] ^= inverse[i];
      }
  }

  std::vector<int> randoms;
  uint64_t fixed_ones = 0;
  for (int t = 0; t < n; ++t) {
    if (gens[t].state == State::kRandom) randoms.push_back(t);
    if (gens[t].state == State::kFixed && gens[t].fixed) fixed_ones |= bit(t);
  }
  // Outcome word of the pivots on vector index i (bit t = outcome of generator t).
  auto pivot_outcomes = [&](uint64_t i) {
    uint64_t o = 0;
    for (const int t : pivots)
      if ((((i >> gens[t].slot) & 1) ^ ((gens[t].p.phase >> 1) & 1)) != 0) o |= bit(t);
    return o;
  };

  if (exact) {
    if (n > 20) throw std::invalid_argument("Frame: exact distribution only up to 20 qubits");
    exact->assign(size_t{1} << n, 0.0);
    std::vector<double> weight(vec.size(), 0.0);
    for (uint64_t i = 0; i < vec.size(); ++i) weight[i & claimed] += std::norm(vec[i]);
    const size_t e = randoms.size();
    for (uint64_t s = 0; s < vec.size(); ++s) {
      if ((s & claimed) != s) continue;
      const uint64_t base = fixed_ones | pivot_outcomes(s);
      for (uint64_t a = 0; a < (uint64_t{1} << e); ++a) {
        uint64_t outcomes = base;
        for (size_t m = 0; m < e; ++m)
          if ((a >> m) & 1) outcomes |= bit(randoms[m]);
        uint64_t word = 0;
        for (int j = 0; j < n; ++j) word |= uint64_t(ps::parity(outcomes & inverse[j])) << j;
        (*exact)[word] += weight[s] / std::ldexp(1.0, static_cast<int>(e));
      }
    }
    return {};
  }

  // F_t: the qubits whose bit generator t's outcome flips.
  std::vector<uint64_t> flips(n, 0);
  for (int j = 0; j < n; ++j)
    for (uint64_t r = inverse[j]; r; r &= r - 1) flips[std::countr_zero(r)] |= bit(j);
  auto flip_word = [&](uint64_t outcomes) {
    uint64_t w = 0;
    for (; outcomes; outcomes &= outcomes - 1) w ^= flips[std::countr_zero(outcomes)];
    return w;
  };
  const uint64_t d = flip_word(fixed_ones);
  std::vector<std::array<uint64_t, 256>> groups((randoms.size() + 7) / 8);
  for (size_t gi = 0; gi < groups.size(); ++gi)
    for (int e = 0; e < 256; ++e) {
      uint64_t w = 0;
      for (int m = 0; m < 8; ++m) {
        const size_t idx = gi * 8 + m;
        if (idx < randoms.size() && ((e >> m) & 1)) w ^= flips[randoms[idx]];
      }
      groups[gi][e] = w;
    }
  // The pivots' part of a shot word on vector index i, flip_word(pivot_outcomes(i)), as the XOR of one
  // word per claimed slot set in i over the words of the pivots whose sign is −1.
  uint64_t pivot_base = 0;
  std::vector<uint64_t> slot_flips(64, 0);
  for (const int t : pivots) {
    if ((gens[t].p.phase >> 1) & 1) pivot_base ^= flips[t];
    slot_flips[gens[t].slot] ^= flips[t];
  }
  auto pivot_word = [&](uint64_t i) {
    uint64_t w = pivot_base;
    for (uint64_t b = i & claimed; b; b &= b - 1) w ^= slot_flips[std::countr_zero(b)];
    return w;
  };
  const uint64_t size = vec.size();
  std::vector<uint64_t> table;
  if (size <= 4096) {
    table.resize(size);
    for (uint64_t i = 0; i < size; ++i) table[i] = pivot_word(i);
  }
  std::vector<double> running(size);
  double total = 0;
  for (uint64_t i = 0; i < size; ++i) running[i] = total += std::norm(vec[i]);
  // The last running weight of every block of 64: a bisection first finds the block in this small
  // table and then the index inside the block, the same index a bisection over all weights finds.
  constexpr uint64_t kBlock = 64;
  std::vector<double> coarse((size + kBlock - 1) / kBlock);
  for (uint64_t j = 0; j < coarse.size(); ++j) coarse[j] = running[std::min(size, (j + 1) * kBlock) - 1];
  auto first_at_least = [&](double target) -> uint64_t {
    const uint64_t block = std::lower_bound(coarse.begin(), coarse.end(), target) - coarse.begin();
    if (block >= coarse.size()) return size - 1;
    const auto begin = running.begin() + static_cast<long>(block * kBlock);
    const auto end = running.begin() + static_cast<long>(std::min(size, (block + 1) * kBlock));
    return std::min<uint64_t>(std::lower_bound(begin, end, target) - running.begin(), size - 1);
  };

  std::vector<uint64_t> out;
  out.reserve(static_cast<size_t>(shots));
  for (int s = 0; s < shots; ++s) {
    if ((s & 0xffff) == 0) {
      ph::poll_cancel();
      ph::progress_done.fetch_add(static_cast<uint64_t>(std::min(shots - s, 0x10000)), std::memory_order_relaxed);
    }
    uint64_t index = 0;
    if (size >= 2) {
      const double u = static_cast<double>(engine() >> 11) * 0x1p-53;
      index = first_at_least(u * running.back());
    }
    uint64_t word = (size <= 4096 ? table[index] : pivot_word(index)) ^ d;
    if (!groups.empty()) {
      uint64_t draw = engine();
      for (size_t gi = 0; gi < groups.size(); ++gi) {
        if (gi > 0 && gi % 8 == 0) draw = engine();
        word ^= groups[gi][(draw >> (8 * (gi % 8))) & 0xff];
      }
    }
    out.push_back(word);
  }
  return out;
}

}  // namespace rf
