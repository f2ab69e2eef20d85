// Grover rounds on the real double-float layout. Thread gid handles amplitudes 8 gid .. 8 gid + 7: each starts
// at h (first pass) or at its stored value, then every round r gives x <- (i == target ? x : -x) + m2[r].

__kernel void ph_grover_rf(__global float* S, __global const float2* m2, __constant GroverArgs* A) {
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
  const float8 lane = (float8)(0, 1, 2, 3, 4, 5, 6, 7);
  const ulong target = A->target;
  float8 sign = (float8)(-1.0f);
  if (target >= i0 && target < i0 + 8) sign = select(sign, (float8)(1.0f), lane == (float8)((float)(target - i0)));
  const uint rounds = A->rounds;
  for (uint r = 0; r < rounds; ++r) {
    const float2 c = m2[r];
    const float8 xh = h * sign, xl = l * sign;
    const float8 s = xh + c.x;
    const float8 v = s - xh;
    const float8 e = ((xh - (s - v)) + (c.x - v)) + (xl + c.y);
    h = s + e;
    l = e - (h - s);
  }
  float16 out;
  out.even = h;
  out.odd = l;
  vstore16(out, 0, p);
}
