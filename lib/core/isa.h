// Which vector instruction set the hand-tuned kernels use: the best one this processor has, found once
// on first use. Tests and benchmarks may force a lesser one (call it only while no pool job runs).
// A kernel with variants defines one function per set (the wider ones marked PH_TARGET_AVX2 and
// PH_TARGET_AVX512, x86-64 only) and takes the one `for_isa(active_isa(), ...)` returns.
#pragma once

namespace ph {

enum class Isa { plain = 0, avx2 = 1, avx512 = 2 };

// The best variant the processor supports (plain on anything that is not x86-64).
Isa best_isa();

// The variant in use: best_isa() unless select_isa chose another.
Isa active_isa();

// Uses `isa` from now on; false (and no change) when the processor lacks it.
bool select_isa(Isa isa);

const char* isa_name(Isa isa);

#if defined(__x86_64__)
#define PH_TARGET_AVX2 __attribute__((target("avx2,fma")))
#define PH_TARGET_AVX512 __attribute__((target("avx512f,avx512dq,avx2,fma")))
#define PH_X86_ONLY(f) f
#else
#define PH_X86_ONLY(f) nullptr
#endif

// The variant for `isa`: the widest one not beyond it that was built (null variants are skipped).
template <class Fn>
Fn for_isa(Isa isa, Fn plain, Fn avx2, Fn avx512) {
  if (isa == Isa::avx512 && avx512 != nullptr) return avx512;
  if (isa != Isa::plain && avx2 != nullptr) return avx2;
  return plain;
}

}  // namespace ph
