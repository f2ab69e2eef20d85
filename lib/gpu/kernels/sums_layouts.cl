// Block-sum kernel of one amplitude layout (LAY, PH_REAL, PH_DFLOAT as for the tile kernels). Group g reduces
// amplitudes 1024 g .. 1024 g + 1023, four per thread, in double-float arithmetic, and writes out[g] as a
// float pair (hi, lo): what 0 the sum of |a|^2, what 1 the sum signed by the parity of (index AND mask),
// what 2 the sum of the real parts.

#define PH_CAT2(a, b) a##_##b
#define PH_CAT(a, b) PH_CAT2(a, b)

#if PH_REAL && PH_DFLOAT
#define NP 2
#elif PH_REAL
#define NP 1
#elif PH_DFLOAT
#define NP 4
#else
#define NP 2
#endif

__kernel void PH_CAT(ph_sums, LAY)(__global const float* S, __global float2* out, __constant SumArgs* A,
                                   __local float2* part) {
  const uint tid = (uint)get_local_id(0), nt = (uint)get_local_size(0);
  const ulong first = (ulong)get_group_id(0) * 1024;
  const uint what = A->what;
  const ulong mask = A->mask;
  df1 acc = df_make1(0.0f, 0.0f);
  for (uint k = tid; k < 1024; k += nt) {
    const ulong i = first + k;
    __global const float* e = S + i * NP;
#if PH_DFLOAT
    const df1 re = df_make1(e[0], e[1]);
    const df1 im = NP > 2 ? df_make1(e[NP > 2 ? 2 : 0], e[NP > 2 ? 3 : 1]) : df_make1(0.0f, 0.0f);
#else
    const df1 re = df_make1(e[0], 0.0f);
    const df1 im = NP > 1 ? df_make1(e[NP - 1], 0.0f) : df_make1(0.0f, 0.0f);
#endif
    df1 v;
    if (what == 2) {
      v = re;
    } else {
      v = df_add1(df_mul1(re, re), df_mul1(im, im));
      if (what == 1 && (popcount(i & mask) & 1)) v = df_neg1(v);
    }
    acc = df_add1(acc, v);
  }
  part[tid] = (float2)(acc.h, acc.l);
  barrier(CLK_LOCAL_MEM_FENCE);
  for (uint s = nt / 2; s > 0; s >>= 1) {
    if (tid < s) {
      const df1 x = df_add1(df_make1(part[tid].x, part[tid].y), df_make1(part[tid + s].x, part[tid + s].y));
      part[tid] = (float2)(x.h, x.l);
    }
    barrier(CLK_LOCAL_MEM_FENCE);
  }
  if (tid == 0) out[get_group_id(0)] = part[0];
}

#undef NP
#undef PH_CAT
#undef PH_CAT2
