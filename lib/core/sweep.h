// Applying a planned sweep: every tile of registers is loaded once, takes the sweep's micro-operations
// in run order and is stored once.
#pragma once

#include <cstdint>
#include <utility>

#include "core/block_io.h"
#include "core/sweep_plan.h"

namespace ph::blk {

// Applies a 2x2 matrix whose two amplitudes share a register: r and i hold a lane's own amplitude,
// rp and ip the other one of its pair. Each lane of sr/si and pr/pi carries the coefficients of
// its own matrix row, so one pass computes both rows. The form names the products that may be
// dropped, and a wrong form silently loses terms.
template <int W>
PH_INLINE void lane_matrix(const Micro<W>& u, typename Lanes<W>::V& r, typename Lanes<W>::V& i,
                           const typename Lanes<W>::V& rp, const typename Lanes<W>::V& ip, int form) {
  using V = typename Lanes<W>::V;
  const V sr = vload<W>(u.sr), pr = vload<W>(u.pr), pi = vload<W>(u.pi);
  V nr, ni;
  if (form == kReal) {
    nr = sr * r + pr * rp;
    ni = sr * i + pr * ip;
  } else if (form == kRealDiagonal) {
    nr = sr * r + pr * rp - pi * ip;
    ni = sr * i + pr * ip + pi * rp;
  } else if (form == kImagOff) {
    nr = sr * r - pi * ip;
    ni = sr * i + pi * rp;
  } else if (form == kUnitReal) {
    nr = r + pr * rp;
    ni = i + pr * ip;
  } else if (form == kUnitImag) {
    nr = r - pi * ip;
    ni = i + pi * rp;
  } else if (form == kUnitGeneral) {
    // The unit forms never read sr or si, so they hold only where the own coefficient is exactly
    // 1.
    nr = r + pr * rp - pi * ip;
    ni = i + pr * ip + pi * rp;
  } else {
    const V si = vload<W>(u.si);
    nr = sr * r - si * i + pr * rp - pi * ip;
    ni = sr * i + si * r + pr * ip + pi * rp;
  }
  // Both results are written back together because the formulas for nr and ni may each read the
  // old r and the old i.
  r = nr;
  i = ni;
}

// F is a template constant, so the chain of forms in lane_matrix folds to a single branch once
// inlined. The partner copies are made before the update overwrites the register.
template <int W, int K, int S, int F, int... Vs>
PH_INLINE void lanes_all(const Micro<W>& u, typename Lanes<W>::V* r, typename Lanes<W>::V* i,
                         std::integer_sequence<int, Vs...>) {
  ((lane_matrix<W>(u, r[Vs], i[Vs], partner<S>(r[Vs]), partner<S>(i[Vs]), F)), ...);
}

// Here the two amplitudes of a pair lie in different registers, Vs and Vs with bit A set. Only
// indices with bit A clear start an update, so each pair is done once: with K = 3 and A = 1 the
// pairs are (0,2), (1,3), (4,6) and (5,7).
template <int W, int K, int A, int F, int... Vs>
PH_INLINE void across_all(const Mat& m, typename Lanes<W>::V* r, typename Lanes<W>::V* i,
                          std::integer_sequence<int, Vs...>) {
  ((((Vs >> A) & 1) ? void() : pair_update<W, F>(m, r[Vs], i[Vs], r[Vs | (1 << A)], i[Vs | (1 << A)])), ...);
}

template <int W>
PH_INLINE void times(typename Lanes<W>::V& r, typename Lanes<W>::V& i, double cr, double ci) {
  // A real factor needs two products instead of four, and this is tested at run time because the
  // factor comes from the matrix.
  if (ci == 0.0) {
    r = cr * r;
    i = cr * i;
  } else {
    const typename Lanes<W>::V nr = cr * r - ci * i, ni = cr * i + ci * r;
    r = nr;
    i = ni;
  }
}

// A diagonal matrix mixes nothing, so bit A of the register number alone picks the factor. With
// skip0 set, the registers with bit A clear are left as they are, which is right only when their
// factor is 1.
template <int W, int K, int A, int... Vs>
PH_INLINE void across_diagonal(const Micro<W>& u, typename Lanes<W>::V* r, typename Lanes<W>::V* i,
                               std::integer_sequence<int, Vs...>) {
  if (!u.skip0) ((((Vs >> A) & 1) ? void() : times<W>(r[Vs], i[Vs], u.m.r00, u.m.i00)), ...);
  ((((Vs >> A) & 1) ? times<W>(r[Vs], i[Vs], u.m.r11, u.m.i11) : void()), ...);
}

// Lane j of register v is multiplied by table entry off[v] + j. The caller passes absolute
// amplitude indices, so the table must reach over the whole swept range, not just one tile.
template <int W, int K, bool Real, int... Vs>
PH_INLINE void table_all(const Micro<W>& u, const u64* off, typename Lanes<W>::V* r, typename Lanes<W>::V* i,
                         std::integer_sequence<int, Vs...>) {
  using V = typename Lanes<W>::V;
  auto one = [&](V& a, V& b, u64 at) __attribute__((always_inline)) {
    const V dr = vload<W>(u.dr + at);
    if (Real) {
      a = dr * a;
      b = dr * b;
    } else {
      // di is read only in the complex case, so a real table needs no imaginary part.
      const V di = vload<W>(u.di + at);
      const V na = dr * a - di * b, nb = dr * b + di * a;
      a = na;
      b = nb;
    }
  };
  (one(r[Vs], i[Vs], off[Vs]), ...);
}

// Multiplies the registers whose bit is set in u.regs by per-lane factors. A lane that must stay
// unchanged inside a chosen register needs the factor 1 there.
template <int W, int K, bool Real, int... Vs>
PH_INLINE void phase_all(const Micro<W>& u, typename Lanes<W>::V* r, typename Lanes<W>::V* i,
                         std::integer_sequence<int, Vs...>) {
  using V = typename Lanes<W>::V;
  const V sr = vload<W>(u.sr), si = vload<W>(u.si);
  auto one = [&](V& a, V& b) __attribute__((always_inline)) {
    if (Real) {
      a = sr * a;
      b = sr * b;
    } else {
      const V na = sr * a - si * b, nb = sr * b + si * a;
      a = na;
      b = nb;
    }
  };
  (((u.regs >> Vs) & 1 ? one(r[Vs], i[Vs]) : void()), ...);
}

// A pair position's slot as the sweep codes it: 0 to 2 a lane bit, 3 + a the across index a.
constexpr int pair_lane(int slot) { return slot < 3 ? 1 << slot : 0; }
// A slot yields a nonzero value from just one of the two functions: slot 1 gives lane mask 2 and
// across 0, slot 4 gives lane mask 0 and across 2.
constexpr int pair_across(int slot) { return slot < 3 ? 0 : 1 << (slot - 3); }

// One term of a pair output: the coefficient for delta D times the amplitudes at pair index ^ D, which
// sit in register Out with its across pair bits flipped by D, in the lanes flipped by D's in-lane part.
template <int W, int P0, int P1, int Out, int D>
PH_INLINE void pair_term(const Micro<W>& u, const typename Lanes<W>::V* r, const typename Lanes<W>::V* i,
                         typename Lanes<W>::V& ar, typename Lanes<W>::V& ai) {
  using V = typename Lanes<W>::V;
  constexpr int b0 = pair_across(P0), b1 = pair_across(P1);
  // With P0 = 1, P1 = 4, Out = 0 and D = 3, the source is register 2 and its lanes are exchanged
  // by mask 2.
  constexpr int src = Out ^ ((D & 1) ? b0 : 0) ^ ((D & 2) ? b1 : 0);
  constexpr int lanes = ((D & 1) ? pair_lane(P0) : 0) ^ ((D & 2) ? pair_lane(P1) : 0);
  // Only the across bits of Out choose the coefficient class. The in-lane pair bits differ from
  // lane to lane, so the coefficient vector itself has to account for them.
  constexpr int cls = ((Out & b0) ? 1 : 0) | ((Out & b1) ? 2 : 0);
  V xr = r[src], xi = i[src];
  if constexpr (lanes != 0) {
    xr = partner<lanes>(xr);
    xi = partner<lanes>(xi);
  }
  // Each class and delta owns W real parts followed by W imaginary parts. For W = 4, cls = 2 and D
  // = 3 the reals start at 11 * 8 = 88 and the imaginaries at 92.
  const double* c = u.pc + (cls * 4 + D) * 2 * W;
  const V cr = vload<W>(c), ci = vload<W>(c + W);
  // Delta 0 assigns and the others add, so it must run first: ar and ai arrive uninitialised.
  if constexpr (D == 0) {
    ar = cr * xr - ci * xi;
    ai = cr * xi + ci * xr;
  } else {
    ar += cr * xr - ci * xi;
    ai += cr * xi + ci * xr;
  }
}

// The registers of one pair group (register Rep and those that differ from it in the pair's across
// bits) computed together, then stored back.
template <int W, int P0, int P1, int Rep>
PH_INLINE void pair_group(const Micro<W>& u, typename Lanes<W>::V* r, typename Lanes<W>::V* i) {
  using V = typename Lanes<W>::V;
  constexpr int b0 = pair_across(P0), b1 = pair_across(P1);
  // Only the member with both across bits clear does the work, otherwise a group would be
  // transformed several times. For slots 3 and 5 with K = 3, registers 0 and 2 stand for the
  // groups {0,1,4,5} and {2,3,6,7}.
  if constexpr ((Rep & (b0 | b1)) == 0) {
    V nr[4], ni[4];
    auto out = [&]<int M>(std::integral_constant<int, M>) __attribute__((always_inline)) {
      constexpr int o = Rep | ((M & 1) ? b0 : 0) | ((M & 2) ? b1 : 0);
      // A pair bit that lies in the lanes has no register of its own, so an M with that bit set
      // would only repeat another output. With both bits in the lanes, M = 0 alone remains.
      if constexpr (!(((M & 1) && !b0) || ((M & 2) && !b1))) {
        pair_term<W, P0, P1, o, 0>(u, r, i, nr[M], ni[M]);
        pair_term<W, P0, P1, o, 1>(u, r, i, nr[M], ni[M]);
        pair_term<W, P0, P1, o, 2>(u, r, i, nr[M], ni[M]);
        pair_term<W, P0, P1, o, 3>(u, r, i, nr[M], ni[M]);
      }
    };
    out(std::integral_constant<int, 0>{});
    out(std::integral_constant<int, 1>{});
    out(std::integral_constant<int, 2>{});
    out(std::integral_constant<int, 3>{});
    // Storing waits until every output is computed, since each output reads the old values of the
    // whole group.
    auto put = [&]<int M>(std::integral_constant<int, M>) __attribute__((always_inline)) {
      constexpr int o = Rep | ((M & 1) ? b0 : 0) | ((M & 2) ? b1 : 0);
      if constexpr (!(((M & 1) && !b0) || ((M & 2) && !b1))) {
        r[o] = nr[M];
        i[o] = ni[M];
      }
    };
    put(std::integral_constant<int, 0>{});
    put(std::integral_constant<int, 1>{});
    put(std::integral_constant<int, 2>{});
    put(std::integral_constant<int, 3>{});
  }
}

// The switch in apply_micro instantiates every slot combination. Those that need more lanes or
// registers than exist, or name one slot twice, get an empty body: slot 2 at W = 4, or slot 5 at K
// = 2.
template <int W, int K, int P0, int P1, int... Vs>
PH_INLINE void pair_all(const Micro<W>& u, typename Lanes<W>::V* r, typename Lanes<W>::V* i,
                        std::integer_sequence<int, Vs...>) {
  constexpr bool fits = pair_lane(P0) < W && pair_lane(P1) < W && pair_across(P0) < (1 << K) &&
                        pair_across(P1) < (1 << K) && P0 != P1;
  if constexpr (fits) (pair_group<W, P0, P1, Vs>(u, r, i), ...);
}

template <int W, int K>
PH_INLINE void apply_micro(const Micro<W>& u, u64 base, const u64* off, typename Lanes<W>::V* r,
                           typename Lanes<W>::V* i) {
  using Seq = std::make_integer_sequence<int, (1 << K)>;
  // Lane masks too large for W fall back to 1 so that partner is never instantiated with a lane
  // that does not exist.
  constexpr int S1 = 1, S2 = W > 2 ? 2 : 1, S4 = W > 4 ? 4 : 1;
#define PH_ACROSS(F)                                                                    \
  case micro_code(kMAcross, F, 0): across_all<W, K, 0, F>(u.m, r, i, Seq{}); return;    \
  case micro_code(kMAcross, F, 1): across_all<W, K, 1, F>(u.m, r, i, Seq{}); return;    \
  case micro_code(kMAcross, F, 2): across_all<W, K, (K > 2 ? 2 : 0), F>(u.m, r, i, Seq{}); return;
#define PH_LANE(F)                                                              \
  case micro_code(kMLane, F, 0): lanes_all<W, K, S1, F>(u, r, i, Seq{}); return; \
  case micro_code(kMLane, F, 1): lanes_all<W, K, S2, F>(u, r, i, Seq{}); return; \
  case micro_code(kMLane, F, 2): lanes_all<W, K, S4, F>(u, r, i, Seq{}); return;
  switch (u.code) {
    PH_ACROSS(kReal)
    PH_ACROSS(kImagOff)
    PH_ACROSS(kRealDiagonal)
    PH_ACROSS(kGeneral)
    PH_ACROSS(kUnitReal)
    PH_ACROSS(kUnitImag)
    PH_ACROSS(kUnitGeneral)
    PH_LANE(kReal)
    PH_LANE(kImagOff)
    PH_LANE(kRealDiagonal)
    PH_LANE(kGeneral)
    PH_LANE(kUnitReal)
    PH_LANE(kUnitImag)
    PH_LANE(kUnitGeneral)
    case micro_code(kMAcrossDiag, 0, 0): across_diagonal<W, K, 0>(u, r, i, Seq{}); return;
    case micro_code(kMAcrossDiag, 0, 1): across_diagonal<W, K, 1>(u, r, i, Seq{}); return;
    case micro_code(kMAcrossDiag, 0, 2): across_diagonal<W, K, (K > 2 ? 2 : 0)>(u, r, i, Seq{}); return;
    case micro_code(kMLaneDiag, 0, 0): phase_all<W, K, false>(u, r, i, Seq{}); return;
    case micro_code(kMTableReal, 0, 0): table_all<W, K, true>(u, off, r, i, Seq{}); return;
    case micro_code(kMTable, 0, 0): table_all<W, K, false>(u, off, r, i, Seq{}); return;
    case micro_code(kMPhase, kReal, 0):
      // The phase applies only to tiles whose base has every bit of u.outside set. With outside =
      // 96, base 32 is skipped while 96 and 224 qualify; outside = 0 admits every tile.
      if ((base & u.outside) == u.outside) phase_all<W, K, true>(u, r, i, Seq{});
      return;
    case micro_code(kMPhase, kGeneral, 0):
      if ((base & u.outside) == u.outside) phase_all<W, K, false>(u, r, i, Seq{});
      return;
#define PH_PAIR(S0)                                                                      \
  case pair_code(S0, 0): pair_all<W, K, S0, 0>(u, r, i, Seq{}); return;                 \
  case pair_code(S0, 1): pair_all<W, K, S0, 1>(u, r, i, Seq{}); return;                 \
  case pair_code(S0, 2): pair_all<W, K, S0, 2>(u, r, i, Seq{}); return;                 \
  case pair_code(S0, 3): pair_all<W, K, S0, 3>(u, r, i, Seq{}); return;                 \
  case pair_code(S0, 4): pair_all<W, K, S0, 4>(u, r, i, Seq{}); return;                 \
  case pair_code(S0, 5): pair_all<W, K, S0, 5>(u, r, i, Seq{}); return;
    PH_PAIR(0)
    PH_PAIR(1)
    PH_PAIR(2)
    PH_PAIR(3)
    PH_PAIR(4)
    PH_PAIR(5)
#undef PH_PAIR
    default:
      return;
  }
#undef PH_ACROSS
#undef PH_LANE
}


template <int W, int K, int... Vs>
PH_INLINE void run_sweep(double* re, double* im, u64 size, const Step<W, K>& s, Ahead& ahead,
                         std::integer_sequence<int, Vs...>) {
  using V = typename Lanes<W>::V;
  constexpr int R = 1 << K;
  u64 off[R];
  for (int v = 0; v < R; ++v) {
    off[v] = 0;
    for (int a = 0; a < K; ++a)
      if ((v >> a) & 1) off[v] += u64{1} << s.pos[a];
  }
  const Micro<W>* micros = s.micros.data();
  const size_t count = s.micros.size();
  // The division drops any remainder, so size must be a multiple of W * R for every amplitude to
  // be reached.
  const u64 tiles = size / (W * R);
  for (u64 t = 0; t < tiles; ++t) {
    u64 base = t * W;
    for (int a = 0; a < K; ++a) {
      const int p = s.pos[a];
      // Inserts a zero bit at p, which leaves room for the offsets to be added without a carry.
      // The positions must ascend and lie above the lane bits, or a later insertion would shift an
      // earlier gap. With W = 4, positions 3 and 5 and t = 5, base goes 20, 36, 68, and the
      // registers start at 68, 76, 100 and 108.
      base = ((base >> p) << (p + 1)) | (base & ((u64{1} << p) - 1));
    }
    double* rb = re + base;
    double* ib = im + base;
    V r[R], i[R];
    ((r[Vs] = vload<W>(rb + off[Vs]), i[Vs] = vload<W>(ib + off[Vs])), ...);
    const u64 cb[R] = {(base + off[Vs])...};
    ahead.step();
    for (size_t k = 0; k < count; ++k) apply_micro<W, K>(micros[k], base, cb, r, i);
    ((vstore<W>(rb + off[Vs], r[Vs]), vstore<W>(ib + off[Vs], i[Vs])), ...);
  }
}

}  // namespace ph::blk
