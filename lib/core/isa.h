// Which vector instruction set the hand-tuned kernels use: the best one this processor has, found once
// on first use. Tests and benchmarks may force a lesser one (call it only while no pool job runs).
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

}  // namespace ph
