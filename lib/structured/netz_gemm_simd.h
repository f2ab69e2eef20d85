// Internal to the product: the row kernels of one instruction set. Each returns false when the
// processor lacks its instructions (then the caller uses the plain kernel).
#pragma once

#include <cstddef>

namespace netz::detail {

// Rows [r0, r1) and columns [c0, c1) of C = (set ? 0 : C) + A·B; k ≥ 1; B and C have n columns.
using RowKernel = void (*)(const double* a, const double* b, double* c, size_t k, size_t n, size_t r0, size_t r1,
                           size_t c0, size_t c1, bool set);

// The kernel of the avx2 or avx512 form; null when this build or processor has none.
RowKernel rows_avx2();
RowKernel rows_avx512();

}  // namespace netz::detail
