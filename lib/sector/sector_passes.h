// The planned steps on the processor. Each step is one sweep over the sector in chunks on the core's
// worker pool; chunks write disjoint amplitudes (a bond orbit belongs to the chunk of its representative).
// Called only by the thread that runs the series.
#pragma once

#include <cstdint>
#include <vector>

#include "sector/sector_plan.h"
#include "sector/sector_tables.h"

namespace sektor_cpu {

// Applies `step` to psi[begin, end): the work of one chunk. A diagonal block without its own table reads
// `table` (built by the caller), or when that is null multiplies its single-site factors directly.
template <class P>
void apply_step(const Tables<P>& t, const Step& step, const cplx* table, cplx* psi, uint64_t begin, uint64_t end);

// Runs every step over the whole sector in list order, `parts` chunks per step. `scratch` holds the
// table of a block planned without one while that block runs.
template <class P>
void run_steps(const Tables<P>& t, const std::vector<Step>& steps, cplx* psi, int parts, std::vector<cplx>& scratch);

extern template void apply_step<uint32_t>(const Tables<uint32_t>&, const Step&, const cplx*, cplx*, uint64_t,
                                          uint64_t);
extern template void apply_step<uint64_t>(const Tables<uint64_t>&, const Step&, const cplx*, cplx*, uint64_t,
                                          uint64_t);
extern template void run_steps<uint32_t>(const Tables<uint32_t>&, const std::vector<Step>&, cplx*, int,
                                         std::vector<cplx>&);
extern template void run_steps<uint64_t>(const Tables<uint64_t>&, const std::vector<Step>&, cplx*, int,
                                         std::vector<cplx>&);

}  // namespace sektor_cpu
