// Shared declarations of the kernel program: the argument blocks (the host's lib/gpu/records.h), the
// double-float arithmetic on scalars and on vectors of 16 lanes, and index helpers. Compiled as OpenCL C 1.2
// without fast-math options; products and sums are never contracted, so every rounding is the one written.
#pragma OPENCL FP_CONTRACT OFF

typedef struct {
  int kind, t, b, form;
  uint controls, table;
  float uh[8], ul[8], ph[4];
  uint c_lo, c_hi, m_lo, m_hi;
} GOpM;

typedef struct {
  uint count, B, n, L;
  ulong mask, outside;
  uint fuse1, pad1, pad2, pad3;
} TileArgs;

typedef struct {
  uint what, pad;
  ulong mask;
} SumArgs;

typedef struct {
  ulong target, size;
  uint rounds;
  int init;
  float h_hi, h_lo;
} GroverArgs;

#define PH_CHECK(name, cond) typedef char name[(cond) ? 1 : -1]
PH_CHECK(ph_gopm_size, sizeof(GOpM) == 120);
PH_CHECK(ph_gopm_1, __builtin_offsetof(GOpM, controls) == 16 && __builtin_offsetof(GOpM, table) == 20);
PH_CHECK(ph_gopm_2, __builtin_offsetof(GOpM, uh) == 24 && __builtin_offsetof(GOpM, ul) == 56);
PH_CHECK(ph_gopm_3, __builtin_offsetof(GOpM, ph) == 88 && __builtin_offsetof(GOpM, c_lo) == 104);
PH_CHECK(ph_gopm_4, __builtin_offsetof(GOpM, c_hi) == 108 && __builtin_offsetof(GOpM, m_lo) == 112);
PH_CHECK(ph_gopm_5, __builtin_offsetof(GOpM, m_hi) == 116 && __builtin_offsetof(GOpM, form) == 12);
PH_CHECK(ph_tile_size, sizeof(TileArgs) == 48);
PH_CHECK(ph_tile_1, __builtin_offsetof(TileArgs, L) == 12 && __builtin_offsetof(TileArgs, mask) == 16);
PH_CHECK(ph_tile_2, __builtin_offsetof(TileArgs, outside) == 24 && __builtin_offsetof(TileArgs, fuse1) == 32);
PH_CHECK(ph_tile_3, __builtin_offsetof(TileArgs, pad3) == 44);
PH_CHECK(ph_sum_size, sizeof(SumArgs) == 16 && __builtin_offsetof(SumArgs, mask) == 8);
PH_CHECK(ph_grover_size, sizeof(GroverArgs) == 32 && __builtin_offsetof(GroverArgs, rounds) == 16);
PH_CHECK(ph_grover_1, __builtin_offsetof(GroverArgs, init) == 20 && __builtin_offsetof(GroverArgs, h_hi) == 24);
PH_CHECK(ph_grover_2, __builtin_offsetof(GroverArgs, h_lo) == 28);

// ---- Double-float arithmetic: a value is the unevaluated sum h + l of two floats ------------------------

// The rounding error of the product a*b: exact with a fused multiply-add, else by Dekker's split.
#ifdef PH_HAS_FMA
#define PH_PROD_ERR(a, b, p) fma((a), (b), -(p))
#else
#define PH_SPLIT_K 4097.0f
#define PH_PROD_ERR(a, b, p) ph_prod_err((a), (b), (p))
#endif

#define PH_DF_OPS(T, S)                                                                                        \
  typedef struct {                                                                                             \
    T h, l;                                                                                                    \
  } df##S;                                                                                                     \
  inline df##S df_make##S(T h, T l) {                                                                          \
    df##S r;                                                                                                   \
    r.h = h;                                                                                                   \
    r.l = l;                                                                                                   \
    return r;                                                                                                  \
  }                                                                                                            \
  inline df##S df_norm##S(T s, T e) {                                                                          \
    const T h = s + e;                                                                                         \
    return df_make##S(h, e - (h - s));                                                                         \
  }                                                                                                            \
  inline df##S df_add##S(df##S a, df##S b) {                                                                   \
    const T s = a.h + b.h;                                                                                     \
    const T v = s - a.h;                                                                                       \
    const T e = ((a.h - (s - v)) + (b.h - v)) + (a.l + b.l);                                                   \
    return df_norm##S(s, e);                                                                                   \
  }                                                                                                            \
  inline df##S df_neg##S(df##S a) { return df_make##S(-a.h, -a.l); }                                           \
  inline df##S df_sub##S(df##S a, df##S b) { return df_add##S(a, df_neg##S(b)); }                              \
  inline df##S df_mul##S(df##S a, df##S b) {                                                                   \
    const T p = a.h * b.h;                                                                                     \
    const T e = PH_PROD_ERR(a.h, b.h, p) + (a.h * b.l + a.l * b.h);                                            \
    return df_norm##S(p, e);                                                                                   \
  }

#ifndef PH_HAS_FMA
inline float ph_split_hi(float a) {
  const float c = PH_SPLIT_K * a;
  return c - (c - a);
}
inline float16 ph_split_hiV(float16 a) {
  const float16 c = PH_SPLIT_K * a;
  return c - (c - a);
}
inline float ph_prod_err(float a, float b, float p) {
  const float ah = ph_split_hi(a), bh = ph_split_hi(b);
  const float al = a - ah, bl = b - bh;
  return ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}
inline float16 ph_prod_errV(float16 a, float16 b, float16 p) {
  const float16 ah = ph_split_hiV(a), bh = ph_split_hiV(b);
  const float16 al = a - ah, bl = b - bh;
  return ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}
#endif

PH_DF_OPS(float, 1)
#ifndef PH_HAS_FMA
#undef PH_PROD_ERR
#define PH_PROD_ERR(a, b, p) ph_prod_errV((a), (b), (p))
#endif
PH_DF_OPS(float16, V)
#ifndef PH_HAS_FMA
#undef PH_PROD_ERR
#define PH_PROD_ERR(a, b, p) ph_prod_err((a), (b), (p))
#endif

inline dfV df_bcast(df1 a) { return df_makeV((float16)(a.h), (float16)(a.l)); }
inline dfV df_mulVs(dfV a, df1 b) { return df_mulV(a, df_bcast(b)); }
inline dfV df_selV(dfV a, dfV b, int16 c) { return df_makeV(select(a.h, b.h, c), select(a.l, b.l, c)); }

// ---- Index helpers --------------------------------------------------------------------------------------

// Inserts a 0 bit at position t.
inline uint ins0(uint p, int t) { return ((p >> t) << (t + 1)) | (p & ((1u << t) - 1u)); }
inline int16 ins0V(int16 p, int t) { return ((p >> t) << (t + 1)) | (p & ((1 << t) - 1)); }

// Bits of v deposited, lowest first, into the set bits of mask.
inline ulong deposit(ulong v, ulong mask) {
  ulong r = 0;
  while (mask != 0 && v != 0) {
    const ulong low = mask & (~mask + 1);
    if ((v & 1) != 0) r |= low;
    v >>= 1;
    mask &= mask - 1;
  }
  return r;
}

// Position of the r-th lowest set bit of mask.
inline int nth_bit(uint mask, int r) {
  for (int i = 0; i < r; ++i) mask &= mask - 1;
  return (int)(31 - clz(mask & (~mask + 1)));
}

inline float16 lanes16(void) { return (float16)(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15); }
inline int16 ilanes16(void) { return (int16)(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15); }

// Sixteen pairs (j, j + 2^t) for t < 4 from the 32 amplitudes x (0..15) and y (16..31) of one plane, and back.
inline void pair_split(float16 x, float16 y, int t, float16* a0, float16* a1) {
  switch (t) {
    case 0: *a0 = (float16)(x.even, y.even); *a1 = (float16)(x.odd, y.odd); break;
    case 1: *a0 = (float16)(x.s014589cd, y.s014589cd); *a1 = (float16)(x.s2367abef, y.s2367abef); break;
    case 2: *a0 = (float16)(x.s012389ab, y.s012389ab); *a1 = (float16)(x.s4567cdef, y.s4567cdef); break;
    default: *a0 = (float16)(x.lo, y.lo); *a1 = (float16)(x.hi, y.hi); break;
  }
}

inline void pair_join(float16 a0, float16 a1, int t, float16* x, float16* y) {
  float16 u, v;
  switch (t) {
    case 0: u.even = a0.lo; u.odd = a1.lo; v.even = a0.hi; v.odd = a1.hi; break;
    case 1: u.s014589cd = a0.lo; u.s2367abef = a1.lo; v.s014589cd = a0.hi; v.s2367abef = a1.hi; break;
    case 2: u.s012389ab = a0.lo; u.s4567cdef = a1.lo; v.s012389ab = a0.hi; v.s4567cdef = a1.hi; break;
    default: u.lo = a0.lo; u.hi = a1.lo; v.lo = a0.hi; v.hi = a1.hi; break;
  }
  *x = u;
  *y = v;
}
