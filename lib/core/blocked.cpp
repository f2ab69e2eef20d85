#include "core/blocked.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "core/isa.h"
#include "core/state.h"
#include "core/workers.h"

// Vector types never cross a function boundary here (every helper is forced inline into one of the three
// entry points), so the compiler's notes about their passing ABI are moot.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace ph {

namespace {

#define PH_INLINE __attribute__((always_inline)) inline

using u64 = uint64_t;

template <int W>
struct Lanes {
  typedef double V __attribute__((vector_size(8 * W)));
};

template <int W>
PH_INLINE typename Lanes<W>::V vload(const double* p) {
  typename Lanes<W>::V v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

template <int W>
PH_INLINE void vstore(double* p, const typename Lanes<W>::V& v) {
  __builtin_memcpy(p, &v, sizeof v);
}

// The lane holding each lane's partner (lane ^ S).
template <int S>
PH_INLINE Lanes<2>::V partner(const Lanes<2>::V& v) {
  return __builtin_shufflevector(v, v, 0 ^ S, 1 ^ S);
}
template <int S>
PH_INLINE Lanes<4>::V partner(const Lanes<4>::V& v) {
  return __builtin_shufflevector(v, v, 0 ^ S, 1 ^ S, 2 ^ S, 3 ^ S);
}
template <int S>
PH_INLINE Lanes<8>::V partner(const Lanes<8>::V& v) {
  return __builtin_shufflevector(v, v, 0 ^ S, 1 ^ S, 2 ^ S, 3 ^ S, 4 ^ S, 5 ^ S, 6 ^ S, 7 ^ S);
}

// Even and odd lanes of the pair (a, b), and the two halves of the interleaving of (r, i).
PH_INLINE Lanes<2>::V evens(const Lanes<2>::V& a, const Lanes<2>::V& b) { return __builtin_shufflevector(a, b, 0, 2); }
PH_INLINE Lanes<2>::V odds(const Lanes<2>::V& a, const Lanes<2>::V& b) { return __builtin_shufflevector(a, b, 1, 3); }
PH_INLINE Lanes<2>::V zip_low(const Lanes<2>::V& r, const Lanes<2>::V& i) { return __builtin_shufflevector(r, i, 0, 2); }
PH_INLINE Lanes<2>::V zip_high(const Lanes<2>::V& r, const Lanes<2>::V& i) { return __builtin_shufflevector(r, i, 1, 3); }
PH_INLINE Lanes<4>::V evens(const Lanes<4>::V& a, const Lanes<4>::V& b) { return __builtin_shufflevector(a, b, 0, 2, 4, 6); }
PH_INLINE Lanes<4>::V odds(const Lanes<4>::V& a, const Lanes<4>::V& b) { return __builtin_shufflevector(a, b, 1, 3, 5, 7); }
PH_INLINE Lanes<4>::V zip_low(const Lanes<4>::V& r, const Lanes<4>::V& i) {
  return __builtin_shufflevector(r, i, 0, 4, 1, 5);
}
PH_INLINE Lanes<4>::V zip_high(const Lanes<4>::V& r, const Lanes<4>::V& i) {
  return __builtin_shufflevector(r, i, 2, 6, 3, 7);
}
PH_INLINE Lanes<8>::V evens(const Lanes<8>::V& a, const Lanes<8>::V& b) {
  return __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14);
}
PH_INLINE Lanes<8>::V odds(const Lanes<8>::V& a, const Lanes<8>::V& b) {
  return __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15);
}
PH_INLINE Lanes<8>::V zip_low(const Lanes<8>::V& r, const Lanes<8>::V& i) {
  return __builtin_shufflevector(r, i, 0, 8, 1, 9, 2, 10, 3, 11);
}
PH_INLINE Lanes<8>::V zip_high(const Lanes<8>::V& r, const Lanes<8>::V& i) {
  return __builtin_shufflevector(r, i, 4, 12, 5, 13, 6, 14, 7, 15);
}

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
// kImagOff (real diagonal, imaginary off-diagonal entries: RX and the like) is used by the sweeps only.
enum Form { kGeneral, kReal, kRealDiagonal, kImagOff };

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

// Interleaved (re, im) amplitudes to separate arrays and back.
template <int W>
PH_INLINE void load_block(const double* data, double* re, double* im, u64 size) {
  using V = typename Lanes<W>::V;
  if (size < W) {
    for (u64 j = 0; j < size; ++j) {
      re[j] = data[2 * j];
      im[j] = data[2 * j + 1];
    }
    return;
  }
  for (u64 j = 0; j < size; j += W) {
    const V a = vload<W>(data + 2 * j), b = vload<W>(data + 2 * j + W);
    vstore<W>(re + j, evens(a, b));
    vstore<W>(im + j, odds(a, b));
  }
}

template <int W>
PH_INLINE void store_block(double* data, const double* re, const double* im, u64 size) {
  using V = typename Lanes<W>::V;
  if (size < W) {
    for (u64 j = 0; j < size; ++j) {
      data[2 * j] = re[j];
      data[2 * j + 1] = im[j];
    }
    return;
  }
  for (u64 j = 0; j < size; j += W) {
    const V r = vload<W>(re + j), i = vload<W>(im + j);
    vstore<W>(data + 2 * j, zip_low(r, i));
    vstore<W>(data + 2 * j + W, zip_high(r, i));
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

// Sweeps: several operations applied to a tile of registers between one load and one store.
// A sweep covers consecutive operations of the run that together name at most K positions at or above
// the lane count ("across" positions); in-lane matrices, phases and diagonal tables fit every sweep. The
// block is cut into tiles of 2^K registers (the lanes times every combination of the K positions); each
// tile is loaded once, takes the sweep's operations in run order and is stored once. Every operation
// mixes amplitudes only inside a tile, so each amplitude sees the operations of one pass per operation,
// in the same order; only the traffic between the block and the registers shrinks. Terms that are
// exactly zero (the real parts of RX-like off-diagonals, the imaginary parts of a real table) are left
// out of the products.

enum MicroKind : int { kMAcross, kMAcrossDiag, kMLane, kMLaneDiag, kMTableReal, kMTable, kMPhase };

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
};

template <int W, int K>
struct Step {
  const Op* single = nullptr;  // an operation applied on its own, or null for a sweep
  int pos[K] = {};
  std::vector<Micro<W>> micros;
};

constexpr int lane_bits(int w) { return w == 8 ? 3 : w == 4 ? 2 : 1; }

// The form that picks a sweep's arithmetic for a non-diagonal matrix.
inline int sweep_form(const Mat& m) {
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
    for (Micro<W>& u : s.micros) finish_micro<W, K>(u, s.pos, size);
    open = false;
    across = 0;
  };
  for (u64 k = 0; k < count; ++k) {
    const Op& op = ops[k];
    const bool sweepable = op.kind == kMatrix || op.kind == kPhase || op.kind == kDiagonal;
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
  } else {
    const V si = vload<W>(u.si);
    nr = sr * r - si * i + pr * rp - pi * ip;
    ni = sr * i + si * r + pr * ip + pi * rp;
  }
  r = nr;
  i = ni;
}

template <int W, int K, int S, int F, int... Vs>
PH_INLINE void lanes_all(const Micro<W>& u, typename Lanes<W>::V* r, typename Lanes<W>::V* i,
                         std::integer_sequence<int, Vs...>) {
  ((lane_matrix<W>(u, r[Vs], i[Vs], partner<S>(r[Vs]), partner<S>(i[Vs]), F)), ...);
}

template <int W, int K, int A, int F, int... Vs>
PH_INLINE void across_all(const Mat& m, typename Lanes<W>::V* r, typename Lanes<W>::V* i,
                          std::integer_sequence<int, Vs...>) {
  ((((Vs >> A) & 1) ? void() : pair_update<W, F>(m, r[Vs], i[Vs], r[Vs | (1 << A)], i[Vs | (1 << A)])), ...);
}

template <int W>
PH_INLINE void times(typename Lanes<W>::V& r, typename Lanes<W>::V& i, double cr, double ci) {
  if (ci == 0.0) {
    r = cr * r;
    i = cr * i;
  } else {
    const typename Lanes<W>::V nr = cr * r - ci * i, ni = cr * i + ci * r;
    r = nr;
    i = ni;
  }
}

template <int W, int K, int A, int... Vs>
PH_INLINE void across_diagonal(const Micro<W>& u, typename Lanes<W>::V* r, typename Lanes<W>::V* i,
                               std::integer_sequence<int, Vs...>) {
  if (!u.skip0) ((((Vs >> A) & 1) ? void() : times<W>(r[Vs], i[Vs], u.m.r00, u.m.i00)), ...);
  ((((Vs >> A) & 1) ? times<W>(r[Vs], i[Vs], u.m.r11, u.m.i11) : void()), ...);
}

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
      const V di = vload<W>(u.di + at);
      const V na = dr * a - di * b, nb = dr * b + di * a;
      a = na;
      b = nb;
    }
  };
  (one(r[Vs], i[Vs], off[Vs]), ...);
}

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

template <int W, int K>
PH_INLINE void apply_micro(const Micro<W>& u, u64 base, const u64* off, typename Lanes<W>::V* r,
                           typename Lanes<W>::V* i) {
  using Seq = std::make_integer_sequence<int, (1 << K)>;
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
    PH_LANE(kReal)
    PH_LANE(kImagOff)
    PH_LANE(kRealDiagonal)
    PH_LANE(kGeneral)
    case micro_code(kMAcrossDiag, 0, 0): across_diagonal<W, K, 0>(u, r, i, Seq{}); return;
    case micro_code(kMAcrossDiag, 0, 1): across_diagonal<W, K, 1>(u, r, i, Seq{}); return;
    case micro_code(kMAcrossDiag, 0, 2): across_diagonal<W, K, (K > 2 ? 2 : 0)>(u, r, i, Seq{}); return;
    case micro_code(kMLaneDiag, 0, 0): phase_all<W, K, false>(u, r, i, Seq{}); return;
    case micro_code(kMTableReal, 0, 0): table_all<W, K, true>(u, off, r, i, Seq{}); return;
    case micro_code(kMTable, 0, 0): table_all<W, K, false>(u, off, r, i, Seq{}); return;
    case micro_code(kMPhase, kReal, 0):
      if ((base & u.outside) == u.outside) phase_all<W, K, true>(u, r, i, Seq{});
      return;
    case micro_code(kMPhase, kGeneral, 0):
      if ((base & u.outside) == u.outside) phase_all<W, K, false>(u, r, i, Seq{});
      return;
    default:
      return;
  }
#undef PH_ACROSS
#undef PH_LANE
}

// The lines of the next block not yet requested: every tile of a sweep requests two of them, so that
// the next block arrives from memory while this one is computed.
struct Ahead {
  const char* at;
  const char* end;
  PH_INLINE void step() {
    if (at < end) {
      __builtin_prefetch(at, 0, 3);
      __builtin_prefetch(at + 64, 0, 3);
      at += 128;
    }
  }
};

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
  const u64 tiles = size / (W * R);
  for (u64 t = 0; t < tiles; ++t) {
    u64 base = t * W;
    for (int a = 0; a < K; ++a) {
      const int p = s.pos[a];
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

template <int W>
PH_INLINE void body_impl(cplx* amps, int bits, const Op* ops, u64 count, u64 begin, u64 end, double* re,
                         double* im) {
  const u64 size = u64{1} << bits;
  // Sweeps over tiles of 2^(K+1) registers pay with the 32 registers of the widest instruction set only;
  // with 16 registers one pass per operation (two for paired matrices), below, does better.
  if constexpr (W == 8) {
    constexpr int K = 3;
    if (size >= (u64{W} << K)) {
      const std::vector<Step<W, K>> steps = plan_steps<W, K>(ops, count, bits);
      for (u64 block = begin; block < end; ++block) {
        double* data = reinterpret_cast<double*>(amps + block * size);
        load_block<W>(data, re, im, size);
        const char* next = reinterpret_cast<const char*>(data + 2 * size);
        Ahead ahead{next, block + 1 < end ? next + size * sizeof(cplx) : next};
        for (const Step<W, K>& s : steps) {
          if (s.single) apply_op<W>(re, im, size, *s.single);
          else run_sweep<W, K>(re, im, size, s, ahead, std::make_integer_sequence<int, (1 << K)>{});
        }
        store_block<W>(data, re, im, size);
      }
      return;
    }
  }
  for (u64 block = begin; block < end; ++block) {
    double* data = reinterpret_cast<double*>(amps + block * size);
    load_block<W>(data, re, im, size);
    for (u64 k = 0; k < count; ++k) {
      if (k + 1 < count && size >= 4 * W && sweep_pair<W>(ops[k], ops[k + 1])) {
        apply_two<W>(re, im, size, ops[k], ops[k + 1]);
        ++k;
      } else {
        apply_op<W>(re, im, size, ops[k]);
      }
    }
    store_block<W>(data, re, im, size);
  }
}

using BodyFn = void (*)(cplx*, int, const Op*, u64, u64, u64, double*, double*);

void body_plain(cplx* a, int bits, const Op* ops, u64 count, u64 begin, u64 end, double* re, double* im) {
  body_impl<2>(a, bits, ops, count, begin, end, re, im);
}

#if defined(__x86_64__)
__attribute__((target("avx2,fma"))) void body_avx2(cplx* a, int bits, const Op* ops, u64 count, u64 begin,
                                                   u64 end, double* re, double* im) {
  body_impl<4>(a, bits, ops, count, begin, end, re, im);
}

__attribute__((target("avx512f,avx512dq,avx2,fma"))) void body_avx512(cplx* a, int bits, const Op* ops, u64 count,
                                                                      u64 begin, u64 end, double* re, double* im) {
  body_impl<8>(a, bits, ops, count, begin, end, re, im);
}
#endif

BodyFn body_for(Isa isa) {
#if defined(__x86_64__)
  if (isa == Isa::avx512) return body_avx512;
  if (isa == Isa::avx2) return body_avx2;
#endif
  (void)isa;
  return body_plain;
}

}  // namespace

namespace {
double* line_start(double* p) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  return reinterpret_cast<double*>((a + 63) & ~uintptr_t{63});
}
}  // namespace

void check_block_run(const std::vector<Op>& ops, unsigned long first, unsigned long last, int bits) {
  const u64 inside = low_mask(bits);
  const u64 size = u64{1} << bits;
  if (last > ops.size()) throw std::logic_error("block run beyond the operation list");
  for (unsigned long k = first; k < last; ++k) {
    const Op& op = ops[k];
    if (op.kind < kMatrix || op.kind > kDiagonal) throw std::logic_error("not a block op");
    if (op.kind == kDiagonal) {
      if (!op.diagonal || op.diagonal->size() < 2 * size) throw std::logic_error("block table too small");
    } else if ((op_positions(op, 0) & ~inside) != 0 || op.target < 0 || op.target >= bits ||
               (op.kind == kSwap && (op.second < 0 || op.second >= bits))) {
      throw std::logic_error("block op outside the block");
    }
  }
}

void blocked_body(cplx* amps, int bits, const std::vector<Op>& ops, unsigned long first, unsigned long last,
                  unsigned long long begin, unsigned long long end) {
  // Eight spare doubles let both arrays start on a cache line, so that no register load straddles two.
  thread_local std::vector<double> re, im;
  const u64 size = u64{1} << bits;
  if (re.size() < size + 8) {
    re.resize(size + 8);
    im.resize(size + 8);
  }
  if (begin >= end || first >= last) return;
  body_for(active_isa())(amps, bits, ops.data() + first, last - first, begin, end, line_start(re.data()),
                         line_start(im.data()));
}

int blocked_parts(int n, int bits) { return (bits == n || n < 18) ? 1 : run_threads; }

void State::blocked(const std::vector<Op>& ops, unsigned long first, unsigned long last, int bits) {
  if (bits < 0 || bits > n) throw std::logic_error("block wider than the state");
  if (first >= last) return;
  check_block_run(ops, first, last, bits);
  cplx* data = amps.data;
  const unsigned long long blocks = 1ULL << (n - bits);
  chunks(blocks, blocked_parts(n, bits), [&](int, unsigned long long b, unsigned long long e) {
    blocked_body(data, bits, ops, first, last, b, e);
  });
}

}  // namespace ph
