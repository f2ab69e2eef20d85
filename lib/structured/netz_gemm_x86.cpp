// AVX2 and AVX-512 forms of the complex product's row kernel. Every function carries its own target
// attribute, so the library still runs on processors without these extensions.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "structured/netz_gemm_simd.h"

#if defined(__x86_64__)
#include <immintrin.h>

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

namespace netz::detail {

namespace avx2 {
// The kernel text is compiled once per namespace and finds V, L, NV, MR and the v-helpers by name,
// so both namespaces must define the same set before the include. The attribute has to sit on each
// helper as well, since an intrinsic is only accepted in a function whose target enables it.
#define PH_T __attribute__((target("avx2,fma")))
using V = __m256d;
// L must equal the number of doubles in V: 256 bits hold 4, and the AVX-512 block has 8.
constexpr size_t L = 4, NV = 1, MR = 6;
PH_T inline V vload(const double* p) { return _mm256_loadu_pd(p); }
PH_T inline void vstore(double* p, V x) { _mm256_storeu_pd(p, x); }
PH_T inline V vset1(double x) { return _mm256_set1_pd(x); }
// vpair(1, 2) gives 1, 2, 1, 2: lane 0 counts as even.
PH_T inline V vpair(double even, double odd) { return _mm256_setr_pd(even, odd, even, odd); }
PH_T inline V vfmadd(V a, V b, V c) { return _mm256_fmadd_pd(a, b, c); }
// Computes c - a * b with a single rounding, the counterpart of vfmadd's a * b + c.
PH_T inline V vfnmadd(V a, V b, V c) { return _mm256_fnmadd_pd(a, b, c); }
// Works within each 128-bit half: vlo gives a0, b0, a2, b2 and vhi gives a1, b1, a3, b3.
PH_T inline V vlo(V a, V b) { return _mm256_unpacklo_pd(a, b); }
PH_T inline V vhi(V a, V b) { return _mm256_unpackhi_pd(a, b); }
// One selector bit per lane; 0101 turns a0, a1, a2, a3 into a1, a0, a3, a2.
PH_T inline V vswap(V a) { return _mm256_permute_pd(a, 0x5); }
#include "structured/netz_gemm_kernel.inc"
#undef PH_T
}  // namespace avx2

namespace avx512 {
#define PH_T __attribute__((target("avx512f,avx512dq,avx2,fma")))
using V = __m512d;
constexpr size_t L = 8, NV = 2, MR = 6;
PH_T inline V vload(const double* p) { return _mm512_loadu_pd(p); }
PH_T inline void vstore(double* p, V x) { _mm512_storeu_pd(p, x); }
PH_T inline V vset1(double x) { return _mm512_set1_pd(x); }
PH_T inline V vpair(double even, double odd) { return _mm512_setr_pd(even, odd, even, odd, even, odd, even, odd); }
PH_T inline V vfmadd(V a, V b, V c) { return _mm512_fmadd_pd(a, b, c); }
PH_T inline V vfnmadd(V a, V b, V c) { return _mm512_fnmadd_pd(a, b, c); }
PH_T inline V vlo(V a, V b) { return _mm512_unpacklo_pd(a, b); }
PH_T inline V vhi(V a, V b) { return _mm512_unpackhi_pd(a, b); }
PH_T inline V vswap(V a) { return _mm512_permute_pd(a, 0x55); }
#include "structured/netz_gemm_kernel.inc"
#undef PH_T
}  // namespace avx512

// Only hands out an address, so calling this is fine on any x86-64 processor; the returned kernel
// itself needs AVX2 and FMA.
RowKernel rows_avx2() { return avx2::rows; }
RowKernel rows_avx512() { return avx512::rows; }

}  // namespace netz::detail

#else

namespace netz::detail {
// Other architectures still link against both names, but get null and must not call it.
RowKernel rows_avx2() { return nullptr; }
RowKernel rows_avx512() { return nullptr; }
}  // namespace netz::detail

#endif
