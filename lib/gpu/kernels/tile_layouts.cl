// Tile kernels of one amplitude layout. The program text holds this file once per layout, after the
// definitions LAY (df, rf, sc or sr), PH_REAL and PH_DFLOAT.
//
// A group loads its tile of 2^B amplitudes into local memory as planes (df: re hi, re lo, im hi, im lo;
// rf: hi, lo; sc: re, im; sr: re), applies the records in order and writes the tile back. One-qubit,
// controlled, multi-controlled X and phase records work on sixteen amplitudes per step, in float16 vectors
// over the planes; the rarer kinds work on single amplitudes.

#define PH_CAT2(a, b) a##_##b
#define PH_CAT(a, b) PH_CAT2(a, b)
#define FN(name) PH_CAT(name, LAY)

#if PH_REAL && PH_DFLOAT
#define NP 2
#elif PH_REAL
#define NP 1
#elif PH_DFLOAT
#define NP 4
#else
#define NP 2
#endif

typedef struct { float p[NP]; } FN(A1);
typedef struct { float16 p[NP]; } FN(AV);
// A complex coefficient: re hi, re lo, im hi, im lo.
typedef struct { float c[4]; } FN(C);

#define A1 FN(A1)
#define AV FN(AV)
#define C FN(C)

inline C FN(coef)(float a, float b, float c, float d) {
  C r;
  r.c[0] = a; r.c[1] = b; r.c[2] = c; r.c[3] = d;
  return r;
}

// ---- Arithmetic of the layout ---------------------------------------------------------------------------

#if PH_DFLOAT
#define PH_SCALAR_OPS(T, S, AT)                                                                             \
  inline AT FN(mul##S)(AT a, C k) {                                                                         \
    AT r;                                                                                                   \
    const df##S ar = df_make##S(a.p[0], a.p[1]);                                                            \
    const df##S kr = df_make##S((T)(k.c[0]), (T)(k.c[1]));                                                  \
    if (PH_REAL) {                                                                                          \
      const df##S x = df_mul##S(ar, kr);                                                                    \
      r.p[0] = x.h; r.p[1] = x.l;                                                                           \
    } else {                                                                                                \
      const df##S ai = df_make##S(a.p[NP > 2 ? 2 : 0], a.p[NP > 2 ? 3 : 1]);                                \
      const df##S ki = df_make##S((T)(k.c[2]), (T)(k.c[3]));                                                \
      const df##S x = df_sub##S(df_mul##S(ar, kr), df_mul##S(ai, ki));                                      \
      const df##S y = df_add##S(df_mul##S(ar, ki), df_mul##S(ai, kr));                                      \
      r.p[0] = x.h; r.p[1] = x.l;                                                                           \
      r.p[NP > 2 ? 2 : 0] = y.h; r.p[NP > 2 ? 3 : 1] = y.l;                                                 \
    }                                                                                                       \
    return r;                                                                                               \
  }                                                                                                         \
  /* multiplies by the real part of k only */                                                               \
  inline AT FN(mulr##S)(AT a, C k) {                                                                        \
    AT r;                                                                                                   \
    const df##S kr = df_make##S((T)(k.c[0]), (T)(k.c[1]));                                                  \
    for (int q = 0; q < NP; q += 2) {                                                                       \
      const df##S x = df_mul##S(df_make##S(a.p[q], a.p[q + 1]), kr);                                       \
      r.p[q] = x.h; r.p[q + 1] = x.l;                                                                       \
    }                                                                                                       \
    return r;                                                                                               \
  }                                                                                                         \
  inline AT FN(add##S)(AT a, AT b) {                                                                        \
    AT r;                                                                                                   \
    for (int q = 0; q < NP; q += 2) {                                                                       \
      const df##S x = df_add##S(df_make##S(a.p[q], a.p[q + 1]), df_make##S(b.p[q], b.p[q + 1]));            \
      r.p[q] = x.h; r.p[q + 1] = x.l;                                                                       \
    }                                                                                                       \
    return r;                                                                                               \
  }
#else
#define PH_SCALAR_OPS(T, S, AT)                                                                             \
  inline AT FN(mul##S)(AT a, C k) {                                                                         \
    AT r;                                                                                                   \
    if (PH_REAL) {                                                                                          \
      r.p[0] = a.p[0] * (T)(k.c[0]);                                                                        \
    } else {                                                                                                \
      r.p[0] = a.p[0] * (T)(k.c[0]) - a.p[NP - 1] * (T)(k.c[2]);                                            \
      r.p[NP - 1] = a.p[0] * (T)(k.c[2]) + a.p[NP - 1] * (T)(k.c[0]);                                       \
    }                                                                                                       \
    return r;                                                                                               \
  }                                                                                                         \
  inline AT FN(mulr##S)(AT a, C k) {                                                                        \
    AT r;                                                                                                   \
    for (int q = 0; q < NP; ++q) r.p[q] = a.p[q] * (T)(k.c[0]);                                             \
    return r;                                                                                               \
  }                                                                                                         \
  inline AT FN(add##S)(AT a, AT b) {                                                                        \
    AT r;                                                                                                   \
    for (int q = 0; q < NP; ++q) r.p[q] = a.p[q] + b.p[q];                                                  \
    return r;                                                                                               \
  }
#endif

PH_SCALAR_OPS(float, 1, A1)
PH_SCALAR_OPS(float16, V, AV)

// Sixteen coefficients, one per lane, in the planes of C: re hi, re lo, im hi, im lo.
typedef struct { float16 c[4]; } FN(CV);
#define CV FN(CV)

// a times k lane by lane, with the arithmetic of mul1 in every lane.
inline AV FN(mulW)(AV a, CV k) {
  AV r;
#if PH_DFLOAT && PH_REAL
  const dfV x = df_mulV(df_makeV(a.p[0], a.p[1]), df_makeV(k.c[0], k.c[1]));
  r.p[0] = x.h;
  r.p[1] = x.l;
#elif PH_DFLOAT
  const dfV ar = df_makeV(a.p[0], a.p[1]), ai = df_makeV(a.p[2], a.p[3]);
  const dfV kr = df_makeV(k.c[0], k.c[1]), ki = df_makeV(k.c[2], k.c[3]);
  const dfV x = df_subV(df_mulV(ar, kr), df_mulV(ai, ki));
  const dfV y = df_addV(df_mulV(ar, ki), df_mulV(ai, kr));
  r.p[0] = x.h; r.p[1] = x.l; r.p[2] = y.h; r.p[3] = y.l;
#elif PH_REAL
  r.p[0] = a.p[0] * k.c[0];
#else
  r.p[0] = a.p[0] * k.c[0] - a.p[1] * k.c[2];
  r.p[1] = a.p[0] * k.c[2] + a.p[1] * k.c[0];
#endif
  return r;
}

// The coefficients of sixteen table entries from entry i on.
inline CV FN(table_entries)(__global const float4* tables, uint i) {
  float v[4][16];
  for (int l = 0; l < 16; ++l) {
    const float4 e = tables[i + (uint)l];
    v[0][l] = e.x; v[1][l] = e.y; v[2][l] = e.z; v[3][l] = e.w;
  }
  CV k;
  for (int c = 0; c < 4; ++c) k.c[c] = vload16(0, v[c]);
  return k;
}

inline AV FN(selV)(AV a, AV b, int16 cond) {
  for (int q = 0; q < NP; ++q) a.p[q] = select(a.p[q], b.p[q], cond);
  return a;
}

// ---- Local planes ---------------------------------------------------------------------------------------

inline A1 FN(ld1)(__local const float* mem, uint sz, uint j) {
  A1 a;
  for (int q = 0; q < NP; ++q) a.p[q] = mem[q * sz + j];
  return a;
}
inline void FN(st1)(__local float* mem, uint sz, uint j, A1 a) {
  for (int q = 0; q < NP; ++q) mem[q * sz + j] = a.p[q];
}
inline AV FN(ldV)(__local const float* mem, uint sz, uint j) {
  AV a;
  for (int q = 0; q < NP; ++q) a.p[q] = vload16(0, mem + q * sz + j);
  return a;
}
inline void FN(stV)(__local float* mem, uint sz, uint j, AV a) {
  for (int q = 0; q < NP; ++q) vstore16(a.p[q], 0, mem + q * sz + j);
}

// Sixteen pairs (j, j + 2^t) with j = the pair numbers 16u .. 16u + 15 with a 0 inserted at t.
inline void FN(ld_pairs)(__local const float* mem, uint sz, uint u, int t, AV* a0, AV* a1) {
  if (t >= 4) {
    const uint j0 = ins0(u * 16, t);
    *a0 = FN(ldV)(mem, sz, j0);
    *a1 = FN(ldV)(mem, sz, j0 + (1u << t));
    return;
  }
  for (int q = 0; q < NP; ++q) {
    const float16 x = vload16(0, mem + q * sz + 32 * u);
    const float16 y = vload16(0, mem + q * sz + 32 * u + 16);
    pair_split(x, y, t, &a0->p[q], &a1->p[q]);
  }
}
inline void FN(st_pairs)(__local float* mem, uint sz, uint u, int t, AV a0, AV a1) {
  if (t >= 4) {
    const uint j0 = ins0(u * 16, t);
    FN(stV)(mem, sz, j0, a0);
    FN(stV)(mem, sz, j0 + (1u << t), a1);
    return;
  }
  for (int q = 0; q < NP; ++q) {
    float16 x, y;
    pair_join(a0.p[q], a1.p[q], t, &x, &y);
    vstore16(x, 0, mem + q * sz + 32 * u);
    vstore16(y, 0, mem + q * sz + 32 * u + 16);
  }
}

// ---- Records ------------------------------------------------------------------------------------------

inline C FN(matrix_entry)(__global const GOpM* op, int i) {
  return FN(coef)(op->uh[2 * i], op->ul[2 * i], op->uh[2 * i + 1], op->ul[2 * i + 1]);
}
inline C FN(table_entry)(__global const float4* tables, uint i) {
  const float4 v = tables[i];
  return FN(coef)(v.x, v.y, v.z, v.w);
}

// (a0, a1) -> (m00 a0 + m01 a1, m10 a0 + m11 a1), skipping the products that the form makes exact.
#define PH_MATRIX(S, a0, a1, m, form, n0, n1)                                                              \
  if (form == 3) {                                                                                         \
    n0 = a0;                                                                                               \
    n1 = FN(mul##S)(a1, m[3]);                                                                             \
  } else if (form == 2) {                                                                                  \
    n0 = FN(mul##S)(a0, m[0]);                                                                             \
    n1 = FN(mul##S)(a1, m[3]);                                                                             \
  } else if (form == 1) {                                                                                  \
    n0 = FN(add##S)(FN(mulr##S)(a0, m[0]), FN(mulr##S)(a1, m[1]));                                         \
    n1 = FN(add##S)(FN(mulr##S)(a0, m[2]), FN(mulr##S)(a1, m[3]));                                         \
  } else {                                                                                                 \
    n0 = FN(add##S)(FN(mul##S)(a0, m[0]), FN(mul##S)(a1, m[1]));                                           \
    n1 = FN(add##S)(FN(mul##S)(a0, m[2]), FN(mul##S)(a1, m[3]));                                           \
  }

// The same on two independent pairs of vectors, the products of both interleaved.
#define PH_MATRIX2(a0, a1, b0, b1, m, form, n0, n1, m0, m1)                                                  \
  if (form == 3) {                                                                                         \
    n0 = a0;                                                                                               \
    m0 = b0;                                                                                               \
    n1 = FN(mulV)(a1, m[3]);                                                                               \
    m1 = FN(mulV)(b1, m[3]);                                                                               \
  } else if (form == 2) {                                                                                  \
    n0 = FN(mulV)(a0, m[0]);                                                                               \
    m0 = FN(mulV)(b0, m[0]);                                                                               \
    n1 = FN(mulV)(a1, m[3]);                                                                               \
    m1 = FN(mulV)(b1, m[3]);                                                                               \
  } else if (form == 1) {                                                                                  \
    n0 = FN(addV)(FN(mulrV)(a0, m[0]), FN(mulrV)(a1, m[1]));                                               \
    m0 = FN(addV)(FN(mulrV)(b0, m[0]), FN(mulrV)(b1, m[1]));                                               \
    n1 = FN(addV)(FN(mulrV)(a0, m[2]), FN(mulrV)(a1, m[3]));                                               \
    m1 = FN(addV)(FN(mulrV)(b0, m[2]), FN(mulrV)(b1, m[3]));                                               \
  } else {                                                                                                 \
    n0 = FN(addV)(FN(mulV)(a0, m[0]), FN(mulV)(a1, m[1]));                                                 \
    m0 = FN(addV)(FN(mulV)(b0, m[0]), FN(mulV)(b1, m[1]));                                                 \
    n1 = FN(addV)(FN(mulV)(a0, m[2]), FN(mulV)(a1, m[3]));                                                 \
    m1 = FN(addV)(FN(mulV)(b0, m[2]), FN(mulV)(b1, m[3]));                                                 \
  }

// Kinds 0, 1 and 2 on target t; kinds 1 and 2 only where every bit of ctrl is set.
inline void FN(op_pairs)(__local float* mem, uint sz, __global const GOpM* op, int kind, int t, uint ctrl,
                         uint tid, uint nt) {
  C m[4];
  for (int i = 0; i < 4; ++i) m[i] = FN(matrix_entry)(op, i);
  int form = op->form;
  if (PH_REAL && form == 0) form = 1;  // a real state only meets real matrices
  if (sz >= 64) {
    // Two units of sixteen pairs per step: two independent chains of arithmetic in flight.
    const uint units = sz >> 5;
    for (uint u = 2 * tid; u < units; u += 2 * nt) {
      const int16 j = ins0V((int16)((int)(u * 16)) + ilanes16(), t);
      const int16 k = ins0V((int16)((int)(u * 16 + 16)) + ilanes16(), t);
      const int16 cj = (j & (int16)((int)ctrl)) == (int16)((int)ctrl);
      const int16 ck = (k & (int16)((int)ctrl)) == (int16)((int)ctrl);
      if (kind != 0 && !any(cj) && !any(ck)) continue;
      AV a0, a1, b0, b1, n0, n1, m0, m1;
      FN(ld_pairs)(mem, sz, u, t, &a0, &a1);
      FN(ld_pairs)(mem, sz, u + 1, t, &b0, &b1);
      if (kind == 2) {
        n0 = a1;
        n1 = a0;
        m0 = b1;
        m1 = b0;
      } else {
        PH_MATRIX2(a0, a1, b0, b1, m, form, n0, n1, m0, m1)
      }
      if (kind != 0) {
        n0 = FN(selV)(a0, n0, cj);
        n1 = FN(selV)(a1, n1, cj);
        m0 = FN(selV)(b0, m0, ck);
        m1 = FN(selV)(b1, m1, ck);
      }
      FN(st_pairs)(mem, sz, u, t, n0, n1);
      FN(st_pairs)(mem, sz, u + 1, t, m0, m1);
    }
    return;
  }
  if (sz >= 32) {
    const uint units = sz >> 5;
    for (uint u = tid; u < units; u += nt) {
      const int16 j = ins0V((int16)((int)(u * 16)) + ilanes16(), t);
      const int16 cond = (j & (int16)((int)ctrl)) == (int16)((int)ctrl);
      if (kind != 0 && !any(cond)) continue;
      AV a0, a1, n0, n1;
      FN(ld_pairs)(mem, sz, u, t, &a0, &a1);
      if (kind == 2) {
        n0 = a1;
        n1 = a0;
      } else {
        PH_MATRIX(V, a0, a1, m, form, n0, n1)
      }
      if (kind != 0) {
        n0 = FN(selV)(a0, n0, cond);
        n1 = FN(selV)(a1, n1, cond);
      }
      FN(st_pairs)(mem, sz, u, t, n0, n1);
    }
    return;
  }
  for (uint p = tid; p < sz / 2; p += nt) {
    const uint j = ins0(p, t);
    if (kind != 0 && (j & ctrl) != ctrl) continue;
    const A1 a0 = FN(ld1)(mem, sz, j), a1 = FN(ld1)(mem, sz, j + (1u << t));
    A1 n0, n1;
    if (kind == 2) {
      n0 = a1;
      n1 = a0;
    } else {
      PH_MATRIX(1, a0, a1, m, form, n0, n1)
    }
    FN(st1)(mem, sz, j, n0);
    FN(st1)(mem, sz, j + (1u << t), n1);
  }
}

// Kind 3: the phase on every amplitude whose index has every bit of ctrl set.
inline void FN(op_phase)(__local float* mem, uint sz, __global const GOpM* op, uint ctrl, uint tid, uint nt) {
  const C ph = FN(coef)(op->ph[0], op->ph[1], op->ph[2], op->ph[3]);
  if (sz >= 16) {
    for (uint u = tid; u < sz / 16; u += nt) {
      const int16 j = (int16)((int)(u * 16)) + ilanes16();
      const int16 cond = (j & (int16)((int)ctrl)) == (int16)((int)ctrl);
      if (!any(cond)) continue;
      const AV a = FN(ldV)(mem, sz, u * 16);
      FN(stV)(mem, sz, u * 16, FN(selV)(a, FN(mulV)(a, ph), cond));
    }
    return;
  }
  for (uint j = tid; j < sz; j += nt)
    if ((j & ctrl) == ctrl) FN(st1)(mem, sz, j, FN(mul1)(FN(ld1)(mem, sz, j), ph));
}

// Kind 4: exchange of the amplitudes with bits (t, b) = (1, 0) and (0, 1).
inline void FN(op_swap)(__local float* mem, uint sz, int t, int b, uint tid, uint nt) {
  const int lo = min(t, b), hi = max(t, b);
  for (uint k = tid; k < sz / 4; k += nt) {
    const uint j = ins0(ins0(k, lo), hi);
    const uint x = j | (1u << t), y = j | (1u << b);
    const A1 ax = FN(ld1)(mem, sz, x), ay = FN(ld1)(mem, sz, y);
    FN(st1)(mem, sz, x, ay);
    FN(st1)(mem, sz, y, ax);
  }
}

// Kind 5: amplitude j times tables[table + j].
inline void FN(op_table)(__local float* mem, uint sz, __global const float4* tables, uint table, uint tid, uint nt) {
  if (sz >= 16) {
    for (uint u = tid; u < sz / 16; u += nt)
      FN(stV)(mem, sz, u * 16, FN(mulW)(FN(ldV)(mem, sz, u * 16), FN(table_entries)(tables, table + u * 16)));
    return;
  }
  for (uint j = tid; j < sz; j += nt)
    FN(st1)(mem, sz, j, FN(mul1)(FN(ld1)(mem, sz, j), FN(table_entry)(tables, table + j)));
}

// Sixteen amplitudes at the indices idx, gathered from and scattered to the planes.
inline AV FN(ldG)(__local const float* mem, uint sz, int16 idx) {
  int at[16];
  vstore16(idx, 0, at);
  AV a;
  for (int q = 0; q < NP; ++q) {
    float v[16];
    for (int l = 0; l < 16; ++l) v[l] = mem[q * sz + (uint)at[l]];
    a.p[q] = vload16(0, v);
  }
  return a;
}
inline void FN(stG)(__local float* mem, uint sz, int16 idx, AV a) {
  int at[16];
  vstore16(idx, 0, at);
  for (int q = 0; q < NP; ++q) {
    float v[16];
    vstore16(a.p[q], 0, v);
    for (int l = 0; l < 16; ++l) mem[q * sz + (uint)at[l]] = v[l];
  }
}

// Kind 13: the 4x4 matrix tables[table .. table + 15] on the pair index (bit t) + 2 (bit b); form 1 for a
// real matrix. Sixteen quadruples per step: contiguous planes when both bits are at least 4, else gathered.
inline void FN(op_pair4)(__local float* mem, uint sz, __global const float4* tables, uint table, int t, int b,
                         int form, uint tid, uint nt) {
  const int lo = min(t, b), hi = max(t, b);
  C m[16];
  for (int i = 0; i < 16; ++i) m[i] = FN(table_entry)(tables, table + (uint)i);
  const int real = PH_REAL || form == 1;
  if (sz >= 64) {
    const int16 step[4] = {(int16)(0), (int16)(1 << t), (int16)(1 << b), (int16)((1 << t) | (1 << b))};
    for (uint u = tid; u < sz / 64; u += nt) {
      const int16 j = ins0V(ins0V((int16)((int)(u * 16)) + ilanes16(), lo), hi);
      AV x[4];
      if (lo >= 4) {
        const uint j0 = ins0(ins0(u * 16, lo), hi);
        x[0] = FN(ldV)(mem, sz, j0);
        x[1] = FN(ldV)(mem, sz, j0 | (1u << t));
        x[2] = FN(ldV)(mem, sz, j0 | (1u << b));
        x[3] = FN(ldV)(mem, sz, j0 | (1u << t) | (1u << b));
      } else {
        for (int c = 0; c < 4; ++c) x[c] = FN(ldG)(mem, sz, j | step[c]);
      }
      AV y[4];
      for (int r = 0; r < 4; ++r) {
        AV acc = real ? FN(mulrV)(x[0], m[4 * r]) : FN(mulV)(x[0], m[4 * r]);
        for (int c = 1; c < 4; ++c)
          acc = FN(addV)(acc, real ? FN(mulrV)(x[c], m[4 * r + c]) : FN(mulV)(x[c], m[4 * r + c]));
        y[r] = acc;
      }
      if (lo >= 4) {
        const uint j0 = ins0(ins0(u * 16, lo), hi);
        FN(stV)(mem, sz, j0, y[0]);
        FN(stV)(mem, sz, j0 | (1u << t), y[1]);
        FN(stV)(mem, sz, j0 | (1u << b), y[2]);
        FN(stV)(mem, sz, j0 | (1u << t) | (1u << b), y[3]);
      } else {
        for (int c = 0; c < 4; ++c) FN(stG)(mem, sz, j | step[c], y[c]);
      }
    }
    return;
  }
  for (uint k = tid; k < sz / 4; k += nt) {
    const uint j = ins0(ins0(k, lo), hi);
    uint idx[4];
    idx[0] = j;
    idx[1] = j | (1u << t);
    idx[2] = j | (1u << b);
    idx[3] = j | (1u << t) | (1u << b);
    A1 old[4];
    for (int c = 0; c < 4; ++c) old[c] = FN(ld1)(mem, sz, idx[c]);
    for (int r = 0; r < 4; ++r) {
      A1 acc = FN(mul1)(old[0], m[4 * r]);
      for (int c = 1; c < 4; ++c) acc = FN(add1)(acc, FN(mul1)(old[c], m[4 * r + c]));
      FN(st1)(mem, sz, idx[r], acc);
    }
  }
}

// Kinds 70 and 71: factors chosen by parities of the global index.
inline void FN(op_parity)(__local float* mem, uint sz, __global const GOpM* op, __global const float4* tables,
                          __global const uint* sf, ulong base, __global const ulong* tab, uint L, uint tid, uint nt) {
  const uint low = (1u << L) - 1u;
  if (op->kind == 70) {
    const ulong m = ((ulong)op->m_hi << 32) | op->m_lo;
    const C fa = FN(matrix_entry)(op, 0), fb = FN(matrix_entry)(op, 3);
    if (sz >= 16) {
      // The group's own bits give one parity for the whole tile; the tile's bits one per lane.
      const uint outer = popcount(base & m) & 1u;
      for (uint u = tid; u < sz / 16; u += nt) {
        float v[4][16];
        for (int l = 0; l < 16; ++l) {
          const uint j = u * 16 + (uint)l;
          const uint odd = outer ^ (popcount((tab[j >> L] | (j & low)) & m) & 1u);
          for (int c = 0; c < 4; ++c) v[c][l] = odd ? fb.c[c] : fa.c[c];
        }
        CV k;
        for (int c = 0; c < 4; ++c) k.c[c] = vload16(0, v[c]);
        FN(stV)(mem, sz, u * 16, FN(mulW)(FN(ldV)(mem, sz, u * 16), k));
      }
      return;
    }
    for (uint j = tid; j < sz; j += nt) {
      const ulong g = base | tab[j >> L] | (j & low);
      const A1 x = FN(ld1)(mem, sz, j);
      FN(st1)(mem, sz, j, (popcount(g & m) & 1) ? FN(mul1)(x, fb) : FN(mul1)(x, fa));
    }
    return;
  }
  for (uint j = tid; j < sz; j += nt) {
    const ulong g = base | tab[j >> L] | (j & low);
    int s = op->t;
    for (int k = 0; k < op->b; ++k) {
      const uint code = sf[op->controls + k];
      const uint p1 = code & 63u, p2 = (code >> 6) & 63u, where = (code >> 13) & 3u;
      uint par = (where == 0) ? (uint)(g >> p1) : (j >> p1);
      if (p2 != 63u) par ^= (where == 3) ? (j >> p2) : (uint)(g >> p2);
      par &= 1u;
      s += (code & 4096u) ? -(int)par : (int)par;
    }
    FN(st1)(mem, sz, j, FN(mul1)(FN(ld1)(mem, sz, j), FN(table_entry)(tables, op->table + (uint)s)));
  }
}

// The whole tile program; `reg` set for a register program (members' positions are ranks in the register mask).
inline void FN(tile_body)(__global float* S, __global const GOpM* ops, __global const float4* tables,
                          __global const ulong* tab, __constant TileArgs* A, __global const uint* sf,
                          __local float* mem, int reg) {
  const uint a = A->B, L = A->L;
  const uint sz = 1u << a;
  const uint low = (1u << L) - 1u;
  // A dispatch may cover a slice of the groups: its global offset names the slice's first group.
  const ulong group = (ulong)get_group_id(0) + (ulong)get_global_offset(0) / (ulong)get_local_size(0);
  const ulong base = deposit(group, A->outside);
  const uint tid = (uint)get_local_id(0), nt = (uint)get_local_size(0);
  for (uint j = tid; j < sz; j += nt) {
    const ulong g = base | tab[j >> L] | (j & low);
    for (int q = 0; q < NP; ++q) mem[q * sz + j] = S[g * NP + q];
  }
  barrier(CLK_LOCAL_MEM_FENCE);
  uint regmask = 0;
  for (uint o = 0; o < A->count; ++o) {
    __global const GOpM* op = ops + o;
    const int kind = op->kind;
    if (kind == 64) {
      regmask = op->controls;
      continue;
    }
    int t = op->t, b = op->b;
    if (reg && (kind == 0 || kind == 1 || kind == 2 || kind == 4 || kind == 13)) {
      t = nth_bit(regmask, t);
      if (kind == 4 || kind == 13) b = nth_bit(regmask, b);
    }
    switch (kind) {
      case 0:
      case 1:
      case 2: FN(op_pairs)(mem, sz, op, kind, t, op->controls, tid, nt); break;
      case 3: FN(op_phase)(mem, sz, op, op->controls, tid, nt); break;
      case 4: FN(op_swap)(mem, sz, t, b, tid, nt); break;
      case 5: FN(op_table)(mem, sz, tables, op->table, tid, nt); break;
      case 13: FN(op_pair4)(mem, sz, tables, op->table, t, b, op->form, tid, nt); break;
      case 70:
      case 71: FN(op_parity)(mem, sz, op, tables, sf, base, tab, L, tid, nt); break;
      default: break;
    }
    barrier(CLK_LOCAL_MEM_FENCE);
  }
  for (uint j = tid; j < sz; j += nt) {
    const ulong g = base | tab[j >> L] | (j & low);
    for (int q = 0; q < NP; ++q) S[g * NP + q] = mem[q * sz + j];
  }
}

#define PH_TILE_KERNEL(name, reg)                                                                            \
  __kernel void name(__global float* S, __global const GOpM* ops, __global const float4* tables,            \
                     __global const ulong* tab, __constant TileArgs* A, __global const uint* sf,            \
                     __local float* mem) {                                                                  \
    FN(tile_body)(S, ops, tables, tab, A, sf, mem, reg);                                                    \
  }

// The fused variants share the base kernel's code: the host picks them by a setting, the result is the same.
PH_TILE_KERNEL(FN(ph_tile), 0)
PH_TILE_KERNEL(PH_CAT(FN(ph_tile), f2), 0)
#if PH_DFLOAT
PH_TILE_KERNEL(PH_CAT(FN(ph_tile), f3), 0)
#endif
#if PH_DFLOAT && !PH_REAL
PH_TILE_KERNEL(PH_CAT(FN(ph_tile), reg2), 1)
PH_TILE_KERNEL(PH_CAT(FN(ph_tile), reg3), 1)
#endif
#if PH_DFLOAT && PH_REAL
PH_TILE_KERNEL(PH_CAT(FN(ph_tile), reg3), 1)
PH_TILE_KERNEL(PH_CAT(FN(ph_tile), reg4), 1)
#endif

#undef PH_TILE_KERNEL
#undef PH_MATRIX
#undef PH_MATRIX2
#undef PH_SCALAR_OPS
#undef A1
#undef AV
#undef C
#undef CV
#undef NP
#undef FN
#undef PH_CAT
#undef PH_CAT2
