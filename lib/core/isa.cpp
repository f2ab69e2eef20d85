/*
 * Finds the processor's best instruction set once and keeps an optional override that active_isa
 * prefers.
 */
#include "core/isa.h"

#include <atomic>

namespace ph {

namespace {
// Negative means no override; otherwise the numeric value of an Isa.
std::atomic<int> chosen{-1};
}

Isa best_isa() {
  static const Isa best = [] {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq")) return Isa::avx512;
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return Isa::avx2;
#endif
    return Isa::plain;
  }();
  return best;
}

Isa active_isa() {
  const int c = chosen.load(std::memory_order_relaxed);
  return c < 0 ? best_isa() : static_cast<Isa>(c);
}

bool select_isa(Isa isa) {
  // Relies on the enumerators rising with width, so any lesser set passes.
  if (static_cast<int>(isa) > static_cast<int>(best_isa())) return false;
  chosen.store(static_cast<int>(isa), std::memory_order_relaxed);
  return true;
}

const char* isa_name(Isa isa) {
  switch (isa) {
    case Isa::avx512: return "avx512";
    case Isa::avx2: return "avx2";
    default: return "plain";
  }
}

}  // namespace ph
