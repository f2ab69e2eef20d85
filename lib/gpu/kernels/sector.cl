// Particle-sector passes: one thread per sector state. psi holds complex double-float amplitudes
// (re hi, re lo, im hi, im lo); cfg the sorted sector patterns, 32-bit ("_u", up to 32 sites) or 64-bit
// ("_l"); offB/rankA the rank tables (used when lin is 1); tab the diagonal tables of the current plan.
// Every kernel takes the same six buffers in the order the graphics layer binds them.

typedef struct {
  ulong dim;
  uint k, usephase, lin, hA;
  int p[6], q[6];
  float ch[6], cl[6], sh[6], sl[6];
  float frh[64], frl[64], fih[64], fil[64];
} SekPass;

typedef struct {
  ulong dim, toff;
  uint chunks, pairs;
  int pa[16], pb[16];
  float prh[16], prl[16], pih[16], pil[16];
} SekDiag;

PH_CHECK(ph_sekpass_size, sizeof(SekPass) == 1192);
PH_CHECK(ph_sekpass_1, __builtin_offsetof(SekPass, k) == 8 && __builtin_offsetof(SekPass, hA) == 20);
PH_CHECK(ph_sekpass_2, __builtin_offsetof(SekPass, p) == 24 && __builtin_offsetof(SekPass, q) == 48);
PH_CHECK(ph_sekpass_3, __builtin_offsetof(SekPass, ch) == 72 && __builtin_offsetof(SekPass, sl) == 144);
PH_CHECK(ph_sekpass_4, __builtin_offsetof(SekPass, frh) == 168 && __builtin_offsetof(SekPass, frl) == 424);
PH_CHECK(ph_sekpass_5, __builtin_offsetof(SekPass, fih) == 680 && __builtin_offsetof(SekPass, fil) == 936);
PH_CHECK(ph_sekdiag_size, sizeof(SekDiag) == 408);
PH_CHECK(ph_sekdiag_1, __builtin_offsetof(SekDiag, toff) == 8 && __builtin_offsetof(SekDiag, pairs) == 20);
PH_CHECK(ph_sekdiag_2, __builtin_offsetof(SekDiag, pa) == 24 && __builtin_offsetof(SekDiag, pb) == 88);
PH_CHECK(ph_sekdiag_3, __builtin_offsetof(SekDiag, prh) == 152 && __builtin_offsetof(SekDiag, prl) == 216);
PH_CHECK(ph_sekdiag_4, __builtin_offsetof(SekDiag, pih) == 280 && __builtin_offsetof(SekDiag, pil) == 344);

typedef struct {
  df1 re, im;
} sek_c;

inline sek_c sek_load(float4 a) {
  sek_c r;
  r.re = df_make1(a.x, a.y);
  r.im = df_make1(a.z, a.w);
  return r;
}

inline float4 sek_store(sek_c a) { return (float4)(a.re.h, a.re.l, a.im.h, a.im.l); }

inline sek_c sek_make(float rh, float rl, float ih, float il) {
  sek_c r;
  r.re = df_make1(rh, rl);
  r.im = df_make1(ih, il);
  return r;
}

// (a + ib)(c + id) = (ac - bd) + i(ad + bc)
inline sek_c sek_mul(sek_c x, sek_c y) {
  sek_c r;
  r.re = df_sub1(df_mul1(x.re, y.re), df_mul1(x.im, y.im));
  r.im = df_add1(df_mul1(x.re, y.im), df_mul1(x.im, y.re));
  return r;
}

// c a - i s b = (c a.re + s b.im) + i (c a.im - s b.re)
inline sek_c sek_mix(df1 c, df1 s, sek_c a, sek_c b) {
  sek_c r;
  r.re = df_add1(df_mul1(c, a.re), df_mul1(s, b.im));
  r.im = df_sub1(df_mul1(c, a.im), df_mul1(s, b.re));
  return r;
}

inline sek_c sek_phase(__constant SekPass* P, uint f) { return sek_make(P->frh[f], P->frl[f], P->fih[f], P->fil[f]); }

// Index of pattern v: two table reads, or the first cfg entry not below v.
#define SEK_RANK(S, PT)                                                                                         \
  inline ulong sek_rank_##S(PT v, __global const PT* cfg, __global const ulong* offB,                          \
                            __global const uint* rankA, __constant SekPass* P) {                               \
    if (P->lin != 0) return offB[v >> P->hA] + rankA[v & ((((PT)1) << P->hA) - (PT)1)];                       \
    ulong lo = 0, hi = P->dim;                                                                                 \
    while (lo < hi) {                                                                                          \
      const ulong mid = lo + (hi - lo) / 2;                                                                    \
      if (cfg[mid] < v) lo = mid + 1;                                                                          \
      else hi = mid;                                                                                           \
    }                                                                                                          \
    return lo;                                                                                                 \
  }

SEK_RANK(u, uint)
SEK_RANK(l, ulong)

// A pass of K bonds. The thread of an orbit's representative (every antiparallel bond with its first site
// set) gathers the orbit, mixes each antiparallel bond in turn, applies the phase of the antiparallel mask
// and writes the orbit back; other members' threads return at once.
#define SEK_BONDS(S, PT, K)                                                                                     \
  __kernel void ph_sek_bonds_##S##K(__global float4* psi, __global const PT* cfg, __global const ulong* offB,  \
                                    __global const uint* rankA, __constant SekPass* P,                         \
                                    __global const float4* tab) {                                              \
    const ulong x = get_global_id(0);                                                                          \
    if (x >= P->dim) return;                                                                                   \
    const PT v = cfg[x];                                                                                       \
    uint f = 0;                                                                                                \
    int m = 0;                                                                                                 \
    int bond[K];                                                                                               \
    for (int j = 0; j < K; ++j) {                                                                              \
      const PT at_p = (v >> P->p[j]) & (PT)1, at_q = (v >> P->q[j]) & (PT)1;                                  \
      if (at_p == at_q) continue;                                                                              \
      if (at_p == 0) return;                                                                                   \
      f |= 1u << j;                                                                                            \
      bond[m++] = j;                                                                                           \
    }                                                                                                          \
    if (f == 0) {                                                                                              \
      if (P->usephase != 0) psi[x] = sek_store(sek_mul(sek_load(psi[x]), sek_phase(P, 0)));                  \
      return;                                                                                                  \
    }                                                                                                          \
    const uint members = 1u << m;                                                                              \
    ulong index[1 << K];                                                                                       \
    PT pattern[1 << K];                                                                                        \
    sek_c amp[1 << K];                                                                                         \
    index[0] = x;                                                                                              \
    pattern[0] = v;                                                                                            \
    amp[0] = sek_load(psi[x]);                                                                                 \
    for (uint a = 1; a < members; ++a) {                                                                       \
      const int j = bond[popcount((a & (0u - a)) - 1u)];                                                       \
      pattern[a] = pattern[a & (a - 1u)] ^ ((((PT)1) << P->p[j]) | (((PT)1) << P->q[j]));                     \
      index[a] = sek_rank_##S(pattern[a], cfg, offB, rankA, P);                                               \
      amp[a] = sek_load(psi[index[a]]);                                                                        \
    }                                                                                                          \
    for (int r = 0; r < m; ++r) {                                                                              \
      const int j = bond[r];                                                                                   \
      const df1 c = df_make1(P->ch[j], P->cl[j]), s = df_make1(P->sh[j], P->sl[j]);                            \
      const uint bit = 1u << r;                                                                                \
      for (uint a = 0; a < members; ++a) {                                                                     \
        if ((a & bit) != 0) continue;                                                                          \
        const sek_c A = amp[a], B = amp[a | bit];                                                              \
        amp[a] = sek_mix(c, s, A, B);                                                                          \
        amp[a | bit] = sek_mix(c, s, B, A);                                                                    \
      }                                                                                                        \
    }                                                                                                          \
    if (P->usephase != 0) {                                                                                    \
      const sek_c ph = sek_phase(P, f);                                                                        \
      for (uint a = 0; a < members; ++a) amp[a] = sek_mul(amp[a], ph);                                         \
    }                                                                                                          \
    for (uint a = 0; a < members; ++a) psi[index[a]] = sek_store(amp[a]);                                      \
  }

SEK_BONDS(u, uint, 1)
SEK_BONDS(u, uint, 2)
SEK_BONDS(u, uint, 3)
SEK_BONDS(u, uint, 4)
SEK_BONDS(u, uint, 5)
SEK_BONDS(u, uint, 6)
SEK_BONDS(l, ulong, 1)
SEK_BONDS(l, ulong, 2)
SEK_BONDS(l, ulong, 3)
SEK_BONDS(l, ulong, 4)
SEK_BONDS(l, ulong, 5)
SEK_BONDS(l, ulong, 6)

// A diagonal block: the product of the pattern's table entries (one per 16-site chunk) and of the phases
// of the pairs whose two sites are set, times the amplitude.
#define SEK_DIAG(S, PT)                                                                                         \
  __kernel void ph_sek_diag_##S(__global float4* psi, __global const PT* cfg, __global const ulong* offB,      \
                                __global const uint* rankA, __constant SekDiag* D, __global const float4* tab) { \
    const ulong x = get_global_id(0);                                                                          \
    if (x >= D->dim) return;                                                                                   \
    const PT v = cfg[x];                                                                                       \
    sek_c g = sek_load(tab[D->toff + (ulong)(v & (PT)0xFFFF)]);                                               \
    for (uint c = 1; c < D->chunks; ++c)                                                                       \
      g = sek_mul(g, sek_load(tab[D->toff + (ulong)c * 65536 + (ulong)((v >> (16 * c)) & (PT)0xFFFF)]));      \
    for (uint i = 0; i < D->pairs; ++i) {                                                                      \
      const PT both = (((PT)1) << D->pa[i]) | (((PT)1) << D->pb[i]);                                          \
      if ((v & both) == both) g = sek_mul(g, sek_make(D->prh[i], D->prl[i], D->pih[i], D->pil[i]));            \
    }                                                                                                          \
    psi[x] = sek_store(sek_mul(g, sek_load(psi[x])));                                                          \
  }

SEK_DIAG(u, uint)
SEK_DIAG(l, ulong)
