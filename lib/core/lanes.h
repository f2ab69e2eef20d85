// The vector layer of the state kernels: W doubles in one register as a GCC vector type, unaligned
// loads and stores, and the lane shuffles the engines need. Every helper is forced inline, so one body
// compiles to the instruction set of the function it lands in (see isa.h for the run-time choice).
#pragma once

#include <cstdint>

// Vector types never cross a function boundary (every helper is forced inline into an entry point of
// one instruction set), so the compiler's notes about their passing ABI are moot.
#pragma GCC diagnostic ignored "-Wpsabi"

#define PH_INLINE __attribute__((always_inline)) inline

namespace ph::simd {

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

}  // namespace ph::simd
