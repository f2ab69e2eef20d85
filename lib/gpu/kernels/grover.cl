// Grover rounds on the real double-float layout. Thread gid handles amplitudes 8 gid .. 8 gid + 7: each starts
// at h (first pass) or at its stored value, then every round r gives x <- (i == target ? x : -x) + c_r with
// c_r = m2[r].x + m2[r].y.
//
// The rounds are linear and alike for every amplitude but the target, so a pass folds them: after m rounds
// an amplitude is (-1)^m x + K with K_0 = 0, K_{r+1} = c_r - K_r, and the target is x + T with T = the sum of
// the c_r. One thread of each group folds the coefficients in double-float arithmetic; every amplitude then
// takes one double-float addition, and the pass runs at the speed of memory.

__kernel void ph_grover_rf(__global float* S, __global const float2* m2, __constant GroverArgs* A) {
  __local float4 folded;  // K hi, K lo, T hi, T lo
  if (get_local_id(0) == 0) {
    df1 k = df_make1(0.0f, 0.0f), t = df_make1(0.0f, 0.0f);
    for (uint r = 0; r < A->rounds; ++r) {
      const df1 c = df_make1(m2[r].x, m2[r].y);
      k = df_sub1(c, k);
      t = df_add1(t, c);
    }
    folded = (float4)(k.h, k.l, t.h, t.l);
  }
  barrier(CLK_LOCAL_MEM_FENCE);
  const ulong i0 = (ulong)get_global_id(0) * 8;
  if (i0 >= A->size) return;
  __global float* p = S + i0 * 2;
  float8 h, l;
  if (A->init != 0) {
    h = (float8)(A->h_hi);
    l = (float8)(A->h_lo);
  } else {
    const float16 v = vload16(0, p);
    h = v.even;
    l = v.odd;
  }
  const float4 f = folded;
  const float sign = (A->rounds & 1) ? -1.0f : 1.0f;
  const ulong target = A->target;
  const bool holds = target >= i0 && target < i0 + 8;
  const int lane = holds ? (int)(target - i0) : 0;
  float hs[8], ls[8];
  vstore8(h, 0, hs);
  vstore8(l, 0, ls);
  const df1 tx = df_add1(df_make1(hs[lane], ls[lane]), df_make1(f.z, f.w));
  // (-1)^m x + K on eight lanes, then the target's x + T in its lane
  const float8 xh = h * sign, xl = l * sign;
  const float8 s = xh + f.x;
  const float8 v = s - xh;
  const float8 e = ((xh - (s - v)) + (f.x - v)) + (xl + f.y);
  h = s + e;
  l = e - (h - s);
  if (holds) {
    const int8 at = (int8)(0, 1, 2, 3, 4, 5, 6, 7) == (int8)(lane);
    h = select(h, (float8)(tx.h), at);
    l = select(l, (float8)(tx.l), at);
  }
  float16 out;
  out.even = h;
  out.odd = l;
  vstore16(out, 0, p);
}
