// The blocked engine's operations on one block's working copy (separate real and imaginary arrays of
// `size` amplitudes): every kind 0 to 5 one at a time (apply_op), and two one-qubit matrices in one pass
// (apply_two). Forced inline into the engine's entry points; tests reach them through blocked.h.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "core/lanes.h"
#include "core/op.h"

namespace ph::blk {

using namespace simd;

struct Mat {
  double r00, i00, r01, i01, r10, i10, r11, i11;
};

PH_INLINE Mat mat_of(const Op& op) {
  return {op.matrix[0].real(), op.matrix[0].imag(), op.matrix[1].real(), op.matrix[1].imag(),
          op.matrix[2].real(), op.matrix[2].imag(), op.matrix[3].real(), op.matrix[3].imag()};
}

PH_INLINE bool real_mat(const Mat& m) { return m.i00 == 0.0 && m.i01 == 0.0 && m.i10 == 0.0 && m.i11 == 0.0; }

// Target below the lane count: both amplitudes of a pair sit in one register. Each lane takes its own
// amplitude times (m00 or m11) plus its partner's times (m01 or m10).
// Matrix forms with loops of their own: every entry real; real diagonal entries (H, RX, RY and the like);
// anything else.
// kImagOff (real diagonal, imaginary off-diagonal entries: RX and the like) and the forms with ones on
// the diagonal (real, imaginary or complex off-diagonal entries; what a carried diagonal leaves of a
// matrix) are used by the sweeps only.
enum Form { kGeneral, kReal, kRealDiagonal, kImagOff, kUnitReal, kUnitImag, kUnitGeneral };

PH_INLINE Form form_of(const Mat& m) {
  if (real_mat(m)) return kReal;
  return m.i00 == 0.0 && m.i11 == 0.0 ? kRealDiagonal : kGeneral;
}

template <int W, int S, int F>
PH_INLINE void matrix_in_lanes(double* re, double* im, u64 size, const Mat& m) {
  using V = typename Lanes<W>::V;
  V sr = {}, si = {}, pr = {}, pi = {};
  for (int l = 0; l < W; ++l) {
    const bool one = (l & S) != 0;
    sr[l] = one ? m.r11 : m.r00;
    si[l] = one ? m.i11 : m.i00;
    pr[l] = one ? m.r10 : m.r01;
    pi[l] = one ? m.i10 : m.i01;
  }
  for (u64 k = 0; k < size; k += W) {
    const V r = vload<W>(re + k), i = vload<W>(im + k);
    const V rp = partner<S>(r), ip = partner<S>(i);
    if (F == kReal) {
      vstore<W>(re + k, sr * r + pr * rp);
      vstore<W>(im + k, sr * i + pr * ip);
    } else if (F == kRealDiagonal) {
      vstore<W>(re + k, sr * r + pr * rp - pi * ip);
      vstore<W>(im + k, sr * i + pr * ip + pi * rp);
    } else {
      vstore<W>(re + k, sr * r - si * i + pr * rp - pi * ip);
      vstore<W>(im + k, sr * i + si * r + pr * ip + pi * rp);
    }
  }
}

// Diagonal matrix with the target below the lane count: one coefficient per lane.
template <int W, int S>
PH_INLINE void diagonal_in_lanes(double* re, double* im, u64 size, const Mat& m) {
  using V = typename Lanes<W>::V;
  V cr = {}, ci = {};
  for (int l = 0; l < W; ++l) {
    const bool one = (l & S) != 0;
    cr[l] = one ? m.r11 : m.r00;
    ci[l] = one ? m.i11 : m.i00;
  }
  for (u64 k = 0; k < size; k += W) {
    const V r = vload<W>(re + k), i = vload<W>(im + k);
    vstore<W>(re + k, cr * r - ci * i);
    vstore<W>(im + k, cr * i + ci * r);
  }
}

PH_INLINE void scale(double* __restrict re, double* __restrict im, u64 count, double cr, double ci) {
  if (ci == 0.0) {
    for (u64 j = 0; j < count; ++j) {
      re[j] *= cr;
      im[j] *= cr;
    }
    return;
  }
  for (u64 j = 0; j < count; ++j) {
    const double r = re[j], i = im[j];
    re[j] = cr * r - ci * i;
    im[j] = cr * i + ci * r;
  }
}

template <bool Real>
PH_INLINE void pairs(double* __restrict r0, double* __restrict i0, double* __restrict r1, double* __restrict i1,
                     u64 count, const Mat& m) {
  for (u64 j = 0; j < count; ++j) {
    const double ar = r0[j], ai = i0[j], br = r1[j], bi = i1[j];
    if (Real) {
      r0[j] = m.r00 * ar + m.r01 * br;
      i0[j] = m.r00 * ai + m.r01 * bi;
      r1[j] = m.r10 * ar + m.r11 * br;
      i1[j] = m.r10 * ai + m.r11 * bi;
    } else {
      r0[j] = m.r00 * ar - m.i00 * ai + m.r01 * br - m.i01 * bi;
      i0[j] = m.r00 * ai + m.i00 * ar + m.r01 * bi + m.i01 * br;
      r1[j] = m.r10 * ar - m.i10 * ai + m.r11 * br - m.i11 * bi;
      i1[j] = m.r10 * ai + m.i10 * ar + m.r11 * bi + m.i11 * br;
    }
  }
}

// Target at or above the lane count: whole registers of a0 and a1, `half` apart.
template <int W, int F>
PH_INLINE void pairs_vectors(double* re, double* im, u64 size, u64 half, const Mat& m) {
  using V = typename Lanes<W>::V;
  for (u64 base = 0; base < size; base += 2 * half) {
    for (u64 k = base; k < base + half; k += W) {
      const V ar = vload<W>(re + k), ai = vload<W>(im + k);
      const V br = vload<W>(re + k + half), bi = vload<W>(im + k + half);
      if (F == kReal) {
        vstore<W>(re + k, m.r00 * ar + m.r01 * br);
        vstore<W>(im + k, m.r00 * ai + m.r01 * bi);
        vstore<W>(re + k + half, m.r10 * ar + m.r11 * br);
        vstore<W>(im + k + half, m.r10 * ai + m.r11 * bi);
      } else if (F == kRealDiagonal) {
        vstore<W>(re + k, m.r00 * ar + m.r01 * br - m.i01 * bi);
        vstore<W>(im + k, m.r00 * ai + m.r01 * bi + m.i01 * br);
        vstore<W>(re + k + half, m.r10 * ar - m.i10 * ai + m.r11 * br);
        vstore<W>(im + k + half, m.r10 * ai + m.i10 * ar + m.r11 * bi);
      } else {
        vstore<W>(re + k, m.r00 * ar - m.i00 * ai + m.r01 * br - m.i01 * bi);
        vstore<W>(im + k, m.r00 * ai + m.i00 * ar + m.r01 * bi + m.i01 * br);
        vstore<W>(re + k + half, m.r10 * ar - m.i10 * ai + m.r11 * br - m.i11 * bi);
        vstore<W>(im + k + half, m.r10 * ai + m.i10 * ar + m.r11 * bi + m.i11 * br);
      }
    }
  }
}

// The halves with the target bit clear (offset 0) or set (offset half) times c.
template <int W>
PH_INLINE void scale_vectors(double* re, double* im, u64 size, u64 half, u64 offset, double cr, double ci) {
  using V = typename Lanes<W>::V;
  for (u64 base = offset; base < size; base += 2 * half) {
    for (u64 k = base; k < base + half; k += W) {
      const V r = vload<W>(re + k), i = vload<W>(im + k);
      if (ci == 0.0) {
        vstore<W>(re + k, cr * r);
        vstore<W>(im + k, cr * i);
      } else {
        vstore<W>(re + k, cr * r - ci * i);
        vstore<W>(im + k, cr * i + ci * r);
      }
    }
  }
}

template <int W, int S>
PH_INLINE void matrix_low(double* re, double* im, u64 size, const Mat& m, bool diagonal) {
  if (diagonal) diagonal_in_lanes<W, S>(re, im, size, m);
  else if (form_of(m) == kReal) matrix_in_lanes<W, S, kReal>(re, im, size, m);
  else if (form_of(m) == kRealDiagonal) matrix_in_lanes<W, S, kRealDiagonal>(re, im, size, m);
  else matrix_in_lanes<W, S, kGeneral>(re, im, size, m);
}

// Kind 0 on the working copy of one block of `size` amplitudes.
template <int W>
PH_INLINE void matrix_op(double* re, double* im, u64 size, const Op& op) {
  const Mat m = mat_of(op);
  const int t = op.target;
  const bool diagonal = diagonal_matrix(op);
  const u64 half = u64{1} << t;
  if (half < W && size >= W) {
    if (t == 0) matrix_low<W, 1>(re, im, size, m, diagonal);
    else if (t == 1) matrix_low<W, (W > 2 ? 2 : 1)>(re, im, size, m, diagonal);
    else matrix_low<W, (W > 4 ? 4 : 1)>(re, im, size, m, diagonal);
    return;
  }
  const bool skip0 = m.r00 == 1.0 && m.i00 == 0.0;
  if (size < W) {  // blocks narrower than a register
    for (u64 base = 0; base < size; base += 2 * half) {
      if (diagonal) {
        if (!skip0) scale(re + base, im + base, half, m.r00, m.i00);
        scale(re + base + half, im + base + half, half, m.r11, m.i11);
      } else if (real_mat(m)) {
        pairs<true>(re + base, im + base, re + base + half, im + base + half, half, m);
      } else {
        pairs<false>(re + base, im + base, re + base + half, im + base + half, half, m);
      }
    }
    return;
  }
  if (diagonal) {
    if (!skip0) scale_vectors<W>(re, im, size, half, 0, m.r00, m.i00);
    scale_vectors<W>(re, im, size, half, half, m.r11, m.i11);
  } else if (form_of(m) == kReal) {
    pairs_vectors<W, kReal>(re, im, size, half, m);
  } else if (form_of(m) == kRealDiagonal) {
    pairs_vectors<W, kRealDiagonal>(re, im, size, half, m);
  } else {
    pairs_vectors<W, kGeneral>(re, im, size, half, m);
  }
}

// Per-lane coefficients of new[j] = s[j] a[j] + p[j] a[partner of j].
template <int W>
struct Coef {
  alignas(64) double sr[W], si[W], pr[W], pi[W];
  PH_INLINE void set(int lane, cplx self, cplx other) {
    sr[lane] = self.real();
    si[lane] = self.imag();
    pr[lane] = other.real();
    pi[lane] = other.imag();
  }
};

template <int W, bool Real>
PH_INLINE void combine(const Coef<W>& c, const typename Lanes<W>::V& r, const typename Lanes<W>::V& i,
                       const typename Lanes<W>::V& rp, const typename Lanes<W>::V& ip, typename Lanes<W>::V& out_r,
                       typename Lanes<W>::V& out_i) {
  using V = typename Lanes<W>::V;
  const V sr = vload<W>(c.sr), pr = vload<W>(c.pr);
  if (Real) {
    out_r = sr * r + pr * rp;
    out_i = sr * i + pr * ip;
  } else {
    const V si = vload<W>(c.si), pi = vload<W>(c.pi);
    out_r = sr * r - si * i + pr * rp - pi * ip;
    out_i = sr * i + si * r + pr * ip + pi * rp;
  }
}

// Partner in the same register (lane ^ S; S = 0: no partner), on every vector whose index has all bits
// of `need` set.
template <int W, int S, bool Real>
PH_INLINE void lanes_inside(double* re, double* im, u64 size, u64 need, const Coef<W>& c) {
  using V = typename Lanes<W>::V;
  for (u64 k = 0; k < size; k += W) {
    if ((k & need) != need) continue;
    const V r = vload<W>(re + k), i = vload<W>(im + k);
    V nr, ni;
    if constexpr (S == 0) combine<W, Real>(c, r, i, V{}, V{}, nr, ni);
    else combine<W, Real>(c, r, i, partner<S>(r), partner<S>(i), nr, ni);
    vstore<W>(re + k, nr);
    vstore<W>(im + k, ni);
  }
}

// Partner `half` amplitudes on (half >= W): c0 for the vector with the target bit clear, c1 for its partner.
template <int W, bool Real>
PH_INLINE void lanes_across(double* re, double* im, u64 size, u64 half, u64 need, const Coef<W>& c0,
                            const Coef<W>& c1) {
  using V = typename Lanes<W>::V;
  for (u64 base = 0; base < size; base += 2 * half) {
    for (u64 k = base; k < base + half; k += W) {
      if ((k & need) != need) continue;
      const V r0 = vload<W>(re + k), i0 = vload<W>(im + k);
      const V r1 = vload<W>(re + k + half), i1 = vload<W>(im + k + half);
      V nr0, ni0, nr1, ni1;
      combine<W, Real>(c0, r0, i0, r1, i1, nr0, ni0);
      combine<W, Real>(c1, r1, i1, r0, i0, nr1, ni1);
      vstore<W>(re + k, nr0);
      vstore<W>(im + k, ni0);
      vstore<W>(re + k + half, nr1);
      vstore<W>(im + k + half, ni1);
    }
  }
}

template <int W, bool Real>
PH_INLINE void lanes_inside_at(double* re, double* im, u64 size, int t, u64 need, const Coef<W>& c) {
  if (t < 0) lanes_inside<W, 0, Real>(re, im, size, need, c);
  else if (t == 0) lanes_inside<W, 1, Real>(re, im, size, need, c);
  else if (t == 1) lanes_inside<W, (W > 2 ? 2 : 1), Real>(re, im, size, need, c);
  else lanes_inside<W, (W > 4 ? 4 : 1), Real>(re, im, size, need, c);
}

// Controlled matrix (kinds 1 and 2) with a position below the lane count: lanes whose controls are not
// all 1 keep their amplitude (coefficients 1 and 0).
template <int W>
PH_INLINE void controlled_in_lanes(double* re, double* im, u64 size, int t, u64 mask, const std::array<cplx, 4>& m) {
  const u64 lanes = W - 1;
  const u64 low_controls = mask & lanes, need = mask & ~lanes;
  const bool real = m[0].imag() == 0.0 && m[1].imag() == 0.0 && m[2].imag() == 0.0 && m[3].imag() == 0.0;
  const u64 half = u64{1} << t;
  if (half < W) {
    Coef<W> c;
    for (int l = 0; l < W; ++l) {
      const bool one = (l & half) != 0;
      if ((l & low_controls) != low_controls) c.set(l, 1.0, 0.0);
      else c.set(l, one ? m[3] : m[0], one ? m[2] : m[1]);
    }
    if (real) lanes_inside_at<W, true>(re, im, size, t, need, c);
    else lanes_inside_at<W, false>(re, im, size, t, need, c);
    return;
  }
  Coef<W> c0, c1;
  for (int l = 0; l < W; ++l) {
    const bool on = (l & low_controls) == low_controls;
    c0.set(l, on ? m[0] : 1.0, on ? m[1] : 0.0);
    c1.set(l, on ? m[3] : 1.0, on ? m[2] : 0.0);
  }
  if (real) lanes_across<W, true>(re, im, size, half, need, c0, c1);
  else lanes_across<W, false>(re, im, size, half, need, c0, c1);
}

// Phase on a mask with a position below the lane count.
template <int W>
PH_INLINE void phase_in_lanes(double* re, double* im, u64 size, u64 mask, cplx phase) {
  const u64 lanes = W - 1;
  const u64 low = mask & lanes, need = mask & ~lanes;
  Coef<W> c;
  for (int l = 0; l < W; ++l) c.set(l, (l & low) == low ? phase : cplx(1.0, 0.0), 0.0);
  if (phase.imag() == 0.0) lanes_inside<W, 0, true>(re, im, size, need, c);
  else lanes_inside<W, 0, false>(re, im, size, need, c);
}

// Calls f(first local index, length) for the stretches of local indices r with zeros inserted at every
// position of `positions` and then `set` ORed in; a stretch spans the indices below the lowest position.
template <class F>
PH_INLINE void stretches(u64 size, u64 positions, u64 set, F&& f) {
  if (positions == 0) {
    f(set, size);
    return;
  }
  const int low = __builtin_ctzll(positions);
  const u64 run = u64{1} << low;
  const u64 outer = (size >> __builtin_popcountll(positions)) >> low;
  for (u64 r = 0; r < outer; ++r) {
    u64 x = r << low;
    for (u64 p = positions; p != 0; p &= p - 1) {
      const int q = __builtin_ctzll(p);
      x = ((x >> q) << (q + 1)) | (x & ((u64{1} << q) - 1));
    }
    f(x | set, run);
  }
}

template <int W>
PH_INLINE void apply_op(double* re, double* im, u64 size, const Op& op) {
  // A matrix, or an operation with a position below the lane count (whole registers with per-lane
  // coefficients); otherwise stretches of consecutive amplitudes below.
  switch (op.kind) {
    case kMatrix:
      matrix_op<W>(re, im, size, op);
      return;
    case kControlled:
    case kMultiX:
      if (size >= W && ((op.mask | (u64{1} << op.target)) & (W - 1)) != 0) {
        const std::array<cplx, 4> x{0.0, 1.0, 1.0, 0.0};
        controlled_in_lanes<W>(re, im, size, op.target, op.mask, op.kind == kMultiX ? x : op.matrix);
        return;
      }
      break;
    case kPhase:
      if (size >= W && (op.mask & (W - 1)) != 0) {
        phase_in_lanes<W>(re, im, size, op.mask, op.phase);
        return;
      }
      break;
    default:
      break;
  }
  switch (op.kind) {
    case kControlled: {
      const Mat m = mat_of(op);
      const u64 half = u64{1} << op.target;
      stretches(size, op.mask | half, op.mask, [&](u64 j, u64 len) __attribute__((always_inline)) {
        pairs<false>(re + j, im + j, re + j + half, im + j + half, len, m);
      });
      return;
    }
    case kMultiX: {
      const u64 half = u64{1} << op.target;
      stretches(size, op.mask | half, op.mask, [&](u64 j, u64 len) __attribute__((always_inline)) {
        double* __restrict r0 = re + j;
        double* __restrict i0 = im + j;
        double* __restrict r1 = re + j + half;
        double* __restrict i1 = im + j + half;
        for (u64 k = 0; k < len; ++k) {
          const double r = r0[k], i = i0[k];
          r0[k] = r1[k];
          i0[k] = i1[k];
          r1[k] = r;
          i1[k] = i;
        }
      });
      return;
    }
    case kPhase: {
      const double pr = op.phase.real(), pi = op.phase.imag();
      stretches(size, op.mask, op.mask, [&](u64 j, u64 len) __attribute__((always_inline)) {
        scale(re + j, im + j, len, pr, pi);
      });
      return;
    }
    case kSwap: {
      if (size < 4 || op.target == op.second) return;
      const u64 flip = (u64{1} << op.target) | (u64{1} << op.second);
      stretches(size, flip, u64{1} << op.target, [&](u64 j, u64 len) __attribute__((always_inline)) {
        double* __restrict r0 = re + j;
        double* __restrict i0 = im + j;
        double* __restrict r1 = re + (j ^ flip);
        double* __restrict i1 = im + (j ^ flip);
        for (u64 k = 0; k < len; ++k) {
          const double r = r0[k], i = i0[k];
          r0[k] = r1[k];
          i0[k] = i1[k];
          r1[k] = r;
          i1[k] = i;
        }
      });
      return;
    }
    case kDiagonal: {
      const double* __restrict dr = op.diagonal->data();
      const double* __restrict di = dr + size;
      double* __restrict r = re;
      double* __restrict i = im;
      for (u64 j = 0; j < size; ++j) {
        const double a = r[j], b = i[j];
        r[j] = dr[j] * a - di[j] * b;
        i[j] = dr[j] * b + di[j] * a;
      }
      return;
    }
    default:
      return;  // excluded by check_block_run before any job starts
  }
}

// Two one-qubit matrices on different targets at or above the lane count, applied in one sweep over
// the block: each group of four amplitudes is loaded once, takes the first matrix on both of its pairs
// along the first target, then the second along the second target. The arithmetic is that of two
// separate sweeps; only the traffic between the block and the registers halves.
template <int W, int F>
PH_INLINE void pair_update(const Mat& m, typename Lanes<W>::V& ar, typename Lanes<W>::V& ai, typename Lanes<W>::V& br,
                           typename Lanes<W>::V& bi) {
  using V = typename Lanes<W>::V;
  V nar, nai, nbr, nbi;
  if (F == kReal) {
    nar = m.r00 * ar + m.r01 * br;
    nai = m.r00 * ai + m.r01 * bi;
    nbr = m.r10 * ar + m.r11 * br;
    nbi = m.r10 * ai + m.r11 * bi;
  } else if (F == kRealDiagonal) {
    nar = m.r00 * ar + m.r01 * br - m.i01 * bi;
    nai = m.r00 * ai + m.r01 * bi + m.i01 * br;
    nbr = m.r10 * ar - m.i10 * ai + m.r11 * br;
    nbi = m.r10 * ai + m.i10 * ar + m.r11 * bi;
  } else if (F == kImagOff) {
    nar = m.r00 * ar - m.i01 * bi;
    nai = m.r00 * ai + m.i01 * br;
    nbr = m.r11 * br - m.i10 * ai;
    nbi = m.r11 * bi + m.i10 * ar;
  } else if (F == kUnitReal) {
    nar = ar + m.r01 * br;
    nai = ai + m.r01 * bi;
    nbr = br + m.r10 * ar;
    nbi = bi + m.r10 * ai;
  } else if (F == kUnitImag) {
    nar = ar - m.i01 * bi;
    nai = ai + m.i01 * br;
    nbr = br - m.i10 * ai;
    nbi = bi + m.i10 * ar;
  } else if (F == kUnitGeneral) {
    nar = ar + m.r01 * br - m.i01 * bi;
    nai = ai + m.r01 * bi + m.i01 * br;
    nbr = br + m.r10 * ar - m.i10 * ai;
    nbi = bi + m.r10 * ai + m.i10 * ar;
  } else {
    nar = m.r00 * ar - m.i00 * ai + m.r01 * br - m.i01 * bi;
    nai = m.r00 * ai + m.i00 * ar + m.r01 * bi + m.i01 * br;
    nbr = m.r10 * ar - m.i10 * ai + m.r11 * br - m.i11 * bi;
    nbi = m.r10 * ai + m.i10 * ar + m.r11 * bi + m.i11 * br;
  }
  ar = nar;
  ai = nai;
  br = nbr;
  bi = nbi;
}

template <int W, int F1, int F2>
PH_INLINE void two_matrices(double* re, double* im, u64 size, int t1, const Mat& m1, int t2, const Mat& m2) {
  using V = typename Lanes<W>::V;
  const u64 h1 = u64{1} << t1, h2 = u64{1} << t2;
  const u64 lo = h1 < h2 ? h1 : h2, hi = h1 < h2 ? h2 : h1;
  for (u64 outer = 0; outer < size; outer += 2 * hi) {
    for (u64 inner = outer; inner < outer + hi; inner += 2 * lo) {
      for (u64 k = inner; k < inner + lo; k += W) {
        double* r = re + k;
        double* i = im + k;
        V r00 = vload<W>(r), i00 = vload<W>(i);
        V r01 = vload<W>(r + h1), i01 = vload<W>(i + h1);
        V r10 = vload<W>(r + h2), i10 = vload<W>(i + h2);
        V r11 = vload<W>(r + h1 + h2), i11 = vload<W>(i + h1 + h2);
        pair_update<W, F1>(m1, r00, i00, r01, i01);
        pair_update<W, F1>(m1, r10, i10, r11, i11);
        pair_update<W, F2>(m2, r00, i00, r10, i10);
        pair_update<W, F2>(m2, r01, i01, r11, i11);
        vstore<W>(r, r00);
        vstore<W>(i, i00);
        vstore<W>(r + h1, r01);
        vstore<W>(i + h1, i01);
        vstore<W>(r + h2, r10);
        vstore<W>(i + h2, i10);
        vstore<W>(r + h1 + h2, r11);
        vstore<W>(i + h1 + h2, i11);
      }
    }
  }
}

template <int W, int F1>
PH_INLINE void two_matrices_second(double* re, double* im, u64 size, int t1, const Mat& m1, int t2, const Mat& m2) {
  switch (form_of(m2)) {
    case kReal: two_matrices<W, F1, kReal>(re, im, size, t1, m1, t2, m2); return;
    case kRealDiagonal: two_matrices<W, F1, kRealDiagonal>(re, im, size, t1, m1, t2, m2); return;
    default: two_matrices<W, F1, kGeneral>(re, im, size, t1, m1, t2, m2); return;
  }
}

// Whether two operations can share one sweep: both non-diagonal one-qubit matrices, on different
// targets whose pairs are whole registers apart.
template <int W>
PH_INLINE bool sweep_pair(const Op& a, const Op& b) {
  return a.kind == kMatrix && b.kind == kMatrix && a.target != b.target && (u64{1} << a.target) >= W &&
         (u64{1} << b.target) >= W && !diagonal_matrix(a) && !diagonal_matrix(b);
}

template <int W>
PH_INLINE void apply_two(double* re, double* im, u64 size, const Op& a, const Op& b) {
  const Mat m1 = mat_of(a), m2 = mat_of(b);
  switch (form_of(m1)) {
    case kReal: two_matrices_second<W, kReal>(re, im, size, a.target, m1, b.target, m2); return;
    case kRealDiagonal: two_matrices_second<W, kRealDiagonal>(re, im, size, a.target, m1, b.target, m2); return;
    default: two_matrices_second<W, kGeneral>(re, im, size, a.target, m1, b.target, m2); return;
  }
}

}  // namespace ph::blk
