// AVX2 and AVX-512 forms of the whole-state inner loops. Each function carries its own target attribute,
// so the library still runs on processors without these extensions; amp_loops picks a set only after
// the processor check.
#include "core/kernel_simd.h"

#if defined(__x86_64__)
#include <immintrin.h>

// GCC 12's AVX-512 headers leave the undefined source of some intrinsics uninitialised on purpose.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace ph {

namespace {

// ---- AVX2: two complex numbers per register ----

PH_TARGET_AVX2 inline __m256d cmul_avx2(__m256d x, __m256d cr, __m256d ci) {
  // The permute swaps real and imaginary parts, and addsub subtracts in even lanes and adds in odd
  // ones. For x = 1+2i times 3+4i: [3, 6] and [8, 4] give [-5, 10].
  return _mm256_addsub_pd(_mm256_mul_pd(cr, x), _mm256_mul_pd(ci, _mm256_permute_pd(x, 0x5)));
}

PH_TARGET_AVX2 void scale_avx2(double* x, uint64_t count, double cr, double ci) {
  const __m256d r = _mm256_set1_pd(cr), i = _mm256_set1_pd(ci);
  uint64_t k = 0;
  // Writing the bound as k + 2 <= count avoids the wrap that count - 2 would have for 0 or 1.
  // Unaligned loads let a stretch start at any amplitude.
  for (; k + 2 <= count; k += 2) _mm256_storeu_pd(x + 2 * k, cmul_avx2(_mm256_loadu_pd(x + 2 * k), r, i));
  // At most one complex number is left; it gets the same arithmetic in a 128-bit register, so
  // nothing past the array is touched.
  if (k < count) {
    const __m128d v = _mm_loadu_pd(x + 2 * k);
    const __m128d p = _mm_addsub_pd(_mm_mul_pd(_mm_set1_pd(cr), v),
                                    _mm_mul_pd(_mm_set1_pd(ci), _mm_permute_pd(v, 0x1)));
    _mm_storeu_pd(x + 2 * k, p);
  }
}

PH_TARGET_AVX2 void pairs_avx2(double* x0, double* x1, uint64_t count, const double* m) {
  // Each matrix entry is spread over a register as separate real and imaginary parts, because the
  // loop multiplies by them separately.
  const __m256d m00r = _mm256_set1_pd(m[0]), m00i = _mm256_set1_pd(m[1]);
  const __m256d m01r = _mm256_set1_pd(m[2]), m01i = _mm256_set1_pd(m[3]);
  const __m256d m10r = _mm256_set1_pd(m[4]), m10i = _mm256_set1_pd(m[5]);
  const __m256d m11r = _mm256_set1_pd(m[6]), m11i = _mm256_set1_pd(m[7]);
  uint64_t k = 0;
  for (; k + 2 <= count; k += 2) {
    const __m256d a0 = _mm256_loadu_pd(x0 + 2 * k), a1 = _mm256_loadu_pd(x1 + 2 * k);
    // Copies with real and imaginary parts swapped, the operands for the imaginary matrix parts.
    // Both inputs are loaded before either store, as both results need them.
    const __m256d s0 = _mm256_permute_pd(a0, 0x5), s1 = _mm256_permute_pd(a1, 0x5);
    // t0 sums the products with the real matrix parts and u0 those with the imaginary parts, so
    // one addsub finishes both complex products of the row.
    const __m256d t0 = _mm256_fmadd_pd(m01r, a1, _mm256_mul_pd(m00r, a0));
    const __m256d u0 = _mm256_fmadd_pd(m01i, s1, _mm256_mul_pd(m00i, s0));
    const __m256d t1 = _mm256_fmadd_pd(m11r, a1, _mm256_mul_pd(m10r, a0));
    const __m256d u1 = _mm256_fmadd_pd(m11i, s1, _mm256_mul_pd(m10i, s0));
    _mm256_storeu_pd(x0 + 2 * k, _mm256_addsub_pd(t0, u0));
    _mm256_storeu_pd(x1 + 2 * k, _mm256_addsub_pd(t1, u1));
  }
  if (k < count) amp_loops_plain().pairs(x0 + 2 * k, x1 + 2 * k, count - k, m);
}

PH_TARGET_AVX2 void adjacent_avx2(double* x, uint64_t count, const double* m) {
  // One pair per register: [a0 | a1] -> [m00 a0 + m01 a1 | m10 a0 + m11 a1].
  const __m256d cr0 = _mm256_setr_pd(m[0], m[0], m[4], m[4]), ci0 = _mm256_setr_pd(m[1], m[1], m[5], m[5]);
  // The low half of each coefficient register belongs to the first matrix row and the high half to
  // the second, so one pass yields both outputs of a pair.
  const __m256d cr1 = _mm256_setr_pd(m[2], m[2], m[6], m[6]), ci1 = _mm256_setr_pd(m[3], m[3], m[7], m[7]);
  for (uint64_t k = 0; k < count; ++k) {
    const __m256d v = _mm256_loadu_pd(x + 4 * k);
    // Selector 0x00 copies the low half, a0, into both halves and 0x11 does the same with the high
    // half, a1, so each row sees both amplitudes.
    const __m256d a0 = _mm256_permute2f128_pd(v, v, 0x00), a1 = _mm256_permute2f128_pd(v, v, 0x11);
    const __m256d t = _mm256_fmadd_pd(cr1, a1, _mm256_mul_pd(cr0, a0));
    const __m256d u = _mm256_fmadd_pd(ci1, _mm256_permute_pd(a1, 0x5), _mm256_mul_pd(ci0, _mm256_permute_pd(a0, 0x5)));
    _mm256_storeu_pd(x + 4 * k, _mm256_addsub_pd(t, u));
  }
}

PH_TARGET_AVX2 void table_avx2(double* x, const double* dr, const double* di, uint64_t count) {
  uint64_t k = 0;
  for (; k + 2 <= count; k += 2) {
    // Selector 0x50 picks lanes 0, 0, 1, 1, so factors d0, d1 become d0, d0, d1, d1, one copy for
    // each part of a complex number. The cast leaves the upper lanes undefined, but they are not
    // selected.
    const __m256d r = _mm256_permute4x64_pd(_mm256_castpd128_pd256(_mm_loadu_pd(dr + k)), 0x50);
    const __m256d i = _mm256_permute4x64_pd(_mm256_castpd128_pd256(_mm_loadu_pd(di + k)), 0x50);
    _mm256_storeu_pd(x + 2 * k, cmul_avx2(_mm256_loadu_pd(x + 2 * k), r, i));
  }
  if (k < count) amp_loops_plain().table(x + 2 * k, dr + k, di + k, count - k);
}

// ---- AVX-512: four complex numbers per register ----

PH_TARGET_AVX512 inline __m512d addsub512(__m512d t, __m512d u) {
  // AVX-512 has no addsub instruction; multiplying by 1.0 is exact, so the fused form gives the
  // same result.
  return _mm512_fmaddsub_pd(_mm512_set1_pd(1.0), t, u);  // even lanes t - u, odd lanes t + u
}

PH_TARGET_AVX512 inline __m512d cmul512(__m512d x, __m512d cr, __m512d ci) {
  // Same scheme as cmul_avx2, but the product with cr is fused into the final step and rounded
  // only once, so last bits can differ between the two.
  return _mm512_fmaddsub_pd(cr, x, _mm512_mul_pd(ci, _mm512_permute_pd(x, 0x55)));
}

PH_TARGET_AVX512 void scale_avx512(double* x, uint64_t count, double cr, double ci) {
  const __m512d r = _mm512_set1_pd(cr), i = _mm512_set1_pd(ci);
  uint64_t k = 0;
  for (; k + 4 <= count; k += 4) _mm512_storeu_pd(x + 2 * k, cmul512(_mm512_loadu_pd(x + 2 * k), r, i));
  // Up to three numbers remain. With count 7, one full register leaves 3, which scale_avx2 takes
  // as a register of two and a single one.
  if (k < count) scale_avx2(x + 2 * k, count - k, cr, ci);
}

PH_TARGET_AVX512 void pairs_avx512(double* x0, double* x1, uint64_t count, const double* m) {
  const __m512d m00r = _mm512_set1_pd(m[0]), m00i = _mm512_set1_pd(m[1]);
  const __m512d m01r = _mm512_set1_pd(m[2]), m01i = _mm512_set1_pd(m[3]);
  const __m512d m10r = _mm512_set1_pd(m[4]), m10i = _mm512_set1_pd(m[5]);
  const __m512d m11r = _mm512_set1_pd(m[6]), m11i = _mm512_set1_pd(m[7]);
  uint64_t k = 0;
  for (; k + 4 <= count; k += 4) {
    const __m512d a0 = _mm512_loadu_pd(x0 + 2 * k), a1 = _mm512_loadu_pd(x1 + 2 * k);
    const __m512d s0 = _mm512_permute_pd(a0, 0x55), s1 = _mm512_permute_pd(a1, 0x55);
    // Same split as in pairs_avx2: t0 and t1 hold products with real matrix parts, u0 and u1 those
    // with imaginary parts.
    const __m512d t0 = _mm512_fmadd_pd(m01r, a1, _mm512_mul_pd(m00r, a0));
    const __m512d u0 = _mm512_fmadd_pd(m01i, s1, _mm512_mul_pd(m00i, s0));
    const __m512d t1 = _mm512_fmadd_pd(m11r, a1, _mm512_mul_pd(m10r, a0));
    const __m512d u1 = _mm512_fmadd_pd(m11i, s1, _mm512_mul_pd(m10i, s0));
    _mm512_storeu_pd(x0 + 2 * k, addsub512(t0, u0));
    _mm512_storeu_pd(x1 + 2 * k, addsub512(t1, u1));
  }
  // The tail narrows in steps: pairs_avx2 takes two pairs if it can and passes a last one to the
  // plain loop.
  if (k < count) pairs_avx2(x0 + 2 * k, x1 + 2 * k, count - k, m);
}

PH_TARGET_AVX512 void adjacent_avx512(double* x, uint64_t count, const double* m) {
  // Two pairs per register: [a0 a1 | b0 b1].
  const __m512d cr0 = _mm512_setr_pd(m[0], m[0], m[4], m[4], m[0], m[0], m[4], m[4]);
  // The four-lane row pattern of adjacent_avx2 is repeated, once for each pair in the register.
  const __m512d ci0 = _mm512_setr_pd(m[1], m[1], m[5], m[5], m[1], m[1], m[5], m[5]);
  const __m512d cr1 = _mm512_setr_pd(m[2], m[2], m[6], m[6], m[2], m[2], m[6], m[6]);
  const __m512d ci1 = _mm512_setr_pd(m[3], m[3], m[7], m[7], m[3], m[3], m[7], m[7]);
  uint64_t k = 0;
  // k counts pairs of four doubles, so a register advances it by 2, not by 4 as in the other
  // loops.
  for (; k + 2 <= count; k += 2) {
    const __m512d v = _mm512_loadu_pd(x + 4 * k);
    // The shuffle moves 128-bit blocks, each one complex number: [a0 a1 b0 b1] becomes [a0 a0 b0
    // b0] here and [a1 a1 b1 b1] below.
    const __m512d a0 = _mm512_shuffle_f64x2(v, v, _MM_SHUFFLE(2, 2, 0, 0));
    const __m512d a1 = _mm512_shuffle_f64x2(v, v, _MM_SHUFFLE(3, 3, 1, 1));
    const __m512d t = _mm512_fmadd_pd(cr1, a1, _mm512_mul_pd(cr0, a0));
    const __m512d u = _mm512_fmadd_pd(ci1, _mm512_permute_pd(a1, 0x55), _mm512_mul_pd(ci0, _mm512_permute_pd(a0, 0x55)));
    _mm512_storeu_pd(x + 4 * k, addsub512(t, u));
  }
  if (k < count) adjacent_avx2(x + 4 * k, count - k, m);
}

PH_TARGET_AVX512 void table_avx512(double* x, const double* dr, const double* di, uint64_t count) {
  // Doubles each of four table factors to cover a real and an imaginary lane. Indices stop at 3,
  // so the undefined upper half after the cast is not read.
  const __m512i spread = _mm512_setr_epi64(0, 0, 1, 1, 2, 2, 3, 3);
  uint64_t k = 0;
  for (; k + 4 <= count; k += 4) {
    const __m512d r = _mm512_permutexvar_pd(spread, _mm512_castpd256_pd512(_mm256_loadu_pd(dr + k)));
    const __m512d i = _mm512_permutexvar_pd(spread, _mm512_castpd256_pd512(_mm256_loadu_pd(di + k)));
    _mm512_storeu_pd(x + 2 * k, cmul512(_mm512_loadu_pd(x + 2 * k), r, i));
  }
  if (k < count) table_avx2(x + 2 * k, dr + k, di + k, count - k);
}

const AmpLoops kAvx2{scale_avx2, pairs_avx2, adjacent_avx2, table_avx2};
const AmpLoops kAvx512{scale_avx512, pairs_avx512, adjacent_avx512, table_avx512};

}  // namespace

// Returning the address does not run any vector code, so amp_loops may call this on every x86-64
// processor; for_isa then decides which set is used.
const AmpLoops* amp_loops_avx2() { return &kAvx2; }
const AmpLoops* amp_loops_avx512() { return &kAvx512; }

}  // namespace ph

#else

namespace ph {
// Null makes for_isa pass over this set, which leaves the plain loops; the definitions must exist
// because amp_loops calls them on every platform.
const AmpLoops* amp_loops_avx2() { return nullptr; }
const AmpLoops* amp_loops_avx512() { return nullptr; }
}  // namespace ph

#endif
