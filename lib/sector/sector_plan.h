// Planning of one series segment: its gates become an ordered list of steps, each one sweep over the
// sector: a bond pass (up to K XXZ bonds on disjoint sites) or a diagonal block (every consecutive
// phase gate, up to 16 two-site phases). Plain data, owned by the caller; no shared state.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/program.h"

namespace sektor_cpu {

using cplx = std::complex<double>;

inline constexpr int kMaxBonds = 6;
inline constexpr int kMaxPairs = 16;
// Entries of one 16-site chunk of a block's single-site table.
inline constexpr size_t kChunkEntries = 65536;

// Bond j: |00> and |11> gain e^{-i phi_j}; {|01>, |10>} gets e^{+i phi_j} [[c, -is], [-is, c]],
// phi_j = theta_j delta_j / 2. fr/fi[i] = cos/sin of the sum of +phi_j (bit j of i set: bond j
// antiparallel) and -phi_j (clear), over j < k.
struct BondPass {
  int k = 0;
  int usephase = 0;
  int p[kMaxBonds] = {};
  int q[kMaxBonds] = {};
  double c[kMaxBonds] = {};
  double s[kMaxBonds] = {};
  double fr[1 << kMaxBonds] = {};
  double fi[1 << kMaxBonds] = {};
};

// Multiplies pattern v by the product over chunks c of table[c * 65,536 + ((v >> 16c) & 0xFFFF)] and
// by ph[i] for each pair i whose sites pa[i] and pb[i] are both set.
struct DiagBlock {
  int chunks = 0;
  int pairs = 0;
  int pa[kMaxPairs] = {};
  int pb[kMaxPairs] = {};
  cplx ph[kMaxPairs] = {};
};

struct Step {
  int kind = 0;  // 0 bond pass, 1 diagonal block
  BondPass pass;
  DiagBlock diag;
  // Kind 1: chunks x 65,536 single-site phase products, or empty when the plan's table budget was spent;
  // then phase0/phase1 (one factor per site for bit 0 and bit 1) rebuild it when the step runs.
  std::vector<cplx> table;
  std::vector<cplx> phase0;
  std::vector<cplx> phase1;
};

// Bytes of one diagonal table of an n-site block.
inline size_t table_bytes(int n) { return static_cast<size_t>((n + 15) / 16) * kChunkEntries * sizeof(cplx); }

// Appends the steps of gates[begin, end) to `steps` (bonds per pass K in 1..6). Tables are kept in the
// steps while the plan's total stays within `table_budget` bytes; later blocks keep their factors only.
void plan_segment(const std::vector<ph::Gate>& gates, size_t begin, size_t end, int n, int K,
                  std::vector<Step>& steps, size_t table_budget = SIZE_MAX);

// True when gates[a + i] and gates[b + i] have equal names, wires and parameters (0.0 equals -0.0, NaN
// equals nothing) for every i < count.
bool same_gates(const std::vector<ph::Gate>& gates, size_t a, size_t b, size_t count);

// Fills table[0 .. chunks x 65,536) of an n-site block: entry c x 65,536 + j is the product, in
// increasing site order starting from 1, of phase1[16c + t] (bit t of j set) or phase0[16c + t] over the
// sites 16c + t < n.
void build_table(int n, const cplx* phase0, const cplx* phase1, cplx* table);

// (a + ib)(c + id) = (ac - bd) + i(ad + bc), without the library's special cases for infinities.
inline cplx mul(cplx x, cplx y) {
  return {x.real() * y.real() - x.imag() * y.imag(), x.real() * y.imag() + x.imag() * y.real()};
}

}  // namespace sektor_cpu
