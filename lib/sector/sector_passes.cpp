/*
 * Advances a state vector in place through a list of planned steps. The steps run one after
 * another, and each is split into index ranges for the worker pool, where the step's kind selects
 * the bond or the diagonal kernel. The diagonal kernel writes only inside its range, while the
 * bond kernel also writes amplitudes elsewhere, so it relies on each orbit having exactly one
 * representative. A table built into the scratch buffer is complete before the chunks start and is
 * only read by them.
 */
#include "sector/sector_passes.h"

#include "core/workers.h"

namespace sektor_cpu {

namespace {

// -i s B = s Im(B) - i s Re(B).
inline cplx bond_mix(double c, double s, cplx a, cplx b) {
  return {c * a.real() + s * b.imag(), c * a.imag() - s * b.real()};
}

template <class P>
void bond_pass(const Tables<P>& t, const BondPass& bp, cplx* psi, uint64_t begin, uint64_t end) {
  const int k = bp.k;
  P mp[kMaxBonds], mq[kMaxBonds];
  for (int j = 0; j < k; ++j) {
    mp[j] = P{1} << bp.p[j];
    mq[j] = P{1} << bp.q[j];
  }
  const P* cfg = t.cfg.data();
  const cplx phase0(bp.fr[0], bp.fi[0]);
  uint64_t index[1 << kMaxBonds];
  cplx amp[1 << kMaxBonds];
  P pattern[1 << kMaxBonds];
  int bond[kMaxBonds];
  for (uint64_t x = begin; x < end; ++x) {
    const P v = cfg[x];
    unsigned f = 0;
    int m = 0;
    bool representative = true;
    for (int j = 0; j < k; ++j) {
      const bool at_p = (v & mp[j]) != 0, at_q = (v & mq[j]) != 0;
      if (at_p == at_q) continue;
      if (!at_p) {
        // The representative has the particle at p in every antiparallel bond, so other members
        // are skipped and no orbit is mixed twice. With bonds (0,1) and (2,3), patterns 0101,
        // 0110, 1001 and 1010 form one orbit, handled at 0101.
        representative = false;
        break;
      }
      // f keeps the pass's bond numbers for the phase lookup, while bond[] packs them: bonds 0 and
      // 2 antiparallel give f = 5, m = 2.
      f |= 1u << j;
      bond[m++] = j;
    }
    if (!representative) continue;
    if (f == 0) {
      if (bp.usephase) psi[x] = mul(psi[x], phase0);
      continue;
    }
    // The orbit in compressed form: bit r of a member's number flips bond bond[r].
    const unsigned members = 1u << m;
    index[0] = x;
    pattern[0] = v;
    amp[0] = psi[x];
    for (unsigned a = 1; a < members; ++a) {
      const int r = __builtin_ctz(a);
      // a & (a - 1) drops the lowest set bit, giving a smaller number whose pattern is already
      // filled. For a = 6, r is 1 and pattern[4] gets bond[1] flipped.
      pattern[a] = pattern[a & (a - 1)] ^ static_cast<P>(mp[bond[r]] | mq[bond[r]]);
      index[a] = t.rank(pattern[a]);
      amp[a] = psi[index[a]];
    }
    for (int r = 0; r < m; ++r) {
      const double c = bp.c[bond[r]], s = bp.s[bond[r]];
      const unsigned bit = 1u << r;
      for (unsigned a = 0; a < members; ++a) {
        if (a & bit) continue;
        // Both amplitudes are copied first because the next line overwrites one that the line
        // after still needs.
        const cplx A = amp[a], B = amp[a | bit];
        amp[a] = bond_mix(c, s, A, B);
        amp[a | bit] = bond_mix(c, s, B, A);
      }
    }
    if (bp.usephase) {
      // Flipping an antiparallel bond leaves it antiparallel, so f and its phase hold for the
      // whole orbit.
      const cplx phase(bp.fr[f], bp.fi[f]);
      for (unsigned a = 0; a < members; ++a) amp[a] = mul(amp[a], phase);
    }
    for (unsigned a = 0; a < members; ++a) psi[index[a]] = amp[a];
  }
}

template <class P>
void diagonal_block(const Tables<P>& t, const Step& step, const cplx* table, cplx* psi, uint64_t begin,
                    uint64_t end) {
  const DiagBlock& d = step.diag;
  const P* cfg = t.cfg.data();
  P both[kMaxPairs];
  for (int i = 0; i < d.pairs; ++i) both[i] = (P{1} << d.pa[i]) | (P{1} << d.pb[i]);
  const int n = t.n;
  for (uint64_t x = begin; x < end; ++x) {
    const P v = cfg[x];
    cplx g;
    if (table != nullptr) {
      g = table[v & 0xFFFF];
      for (int c = 1; c < d.chunks; ++c) g = mul(g, table[c * kChunkEntries + ((v >> (16 * c)) & 0xFFFF)]);
    } else {
      // The table entries formed on the spot, in the same order of products.
      for (int c = 0; c < d.chunks; ++c) {
        cplx part(1.0, 0.0);
        for (int site = 16 * c; site < std::min(n, 16 * c + 16); ++site)
          part = mul(part, ((v >> site) & 1) ? step.phase1[site] : step.phase0[site]);
        // The first chunk is assigned, not multiplied by one, to match the table branch operation
        // for operation.
        g = c == 0 ? part : mul(g, part);
      }
    }
    for (int i = 0; i < d.pairs; ++i)
      if ((v & both[i]) == both[i]) g = mul(g, d.ph[i]);
    psi[x] = mul(g, psi[x]);
  }
}

}  // namespace

template <class P>
void apply_step(const Tables<P>& t, const Step& step, const cplx* table, cplx* psi, uint64_t begin, uint64_t end) {
  if (step.kind == 0) bond_pass(t, step.pass, psi, begin, end);
  else diagonal_block(t, step, table, psi, begin, end);
}

template <class P>
void run_steps(const Tables<P>& t, const std::vector<Step>& steps, cplx* psi, int parts, std::vector<cplx>& scratch) {
  for (const Step& step : steps) {
    const cplx* table = step.table.empty() ? nullptr : step.table.data();
    if (step.kind == 1 && table == nullptr) {
      // A table costs about two products per entry; forming each amplitude's factor directly costs one
      // product per site. Build the table only when the sector is the larger of the two.
      const uint64_t build = static_cast<uint64_t>(step.diag.chunks) * kChunkEntries * 2;
      if (t.dim * static_cast<uint64_t>(t.n) > build) {
        scratch.resize(static_cast<size_t>(step.diag.chunks) * kChunkEntries);
        build_table(t.n, step.phase0.data(), step.phase1.data(), scratch.data());
        table = scratch.data();
      }
    }
    ph::chunks(t.dim, parts, [&](int, unsigned long long b, unsigned long long e) {
      apply_step(t, step, table, psi, b, e);
    });
  }
}

// The template bodies live in this file, so other files can link only these two pattern types.
template void apply_step<uint32_t>(const Tables<uint32_t>&, const Step&, const cplx*, cplx*, uint64_t, uint64_t);
template void apply_step<uint64_t>(const Tables<uint64_t>&, const Step&, const cplx*, cplx*, uint64_t, uint64_t);
template void run_steps<uint32_t>(const Tables<uint32_t>&, const std::vector<Step>&, cplx*, int, std::vector<cplx>&);
template void run_steps<uint64_t>(const Tables<uint64_t>&, const std::vector<Step>&, cplx*, int, std::vector<cplx>&);

}  // namespace sektor_cpu
