// The complex matrix product of both tensor methods: C += A·B on row-major complex doubles. Every entry
// of C takes its terms in ascending inner index, zero entries of A are skipped, and the result does not
// depend on netz::THREADS. Large products share blocks of C out on the library's worker pool, as many
// as their size pays for.
#pragma once

#include <complex>
#include <cstddef>
#include <utility>
#include <vector>

namespace netz {

using cplx = std::complex<double>;

// Threads a large product may use (at least 1); set by the method that is about to run.
extern int THREADS;

// C (m × n, already sized) += A (m × k) · B (k × n).
void gemm(const std::vector<cplx>& A, const std::vector<cplx>& B, std::vector<cplx>& C, size_t m, size_t k,
          size_t n);
void gemm(const cplx* a, const cplx* b, cplx* c, size_t m, size_t k, size_t n);

// C (m × n, any contents) = A · B: every thread writes its block of C without reading it (the first
// inner block starts from zero), so the result is gemm's on a zeroed C and fresh pages of C are first
// touched by the threads that compute them.
void gemm_set(const cplx* a, const cplx* b, cplx* c, size_t m, size_t k, size_t n);

// Multiply-adds that one part of a shared-out product gets at least, rows and columns of C a part
// gets at least, and parts per thread at most.
inline constexpr double kMinPartWork = 1048576.0;
inline constexpr size_t kMinPartSide = 16;
inline constexpr size_t kPartsPerThread = 4;

// How a product is shared out: blocks of C, every row range with every column range, one part each.
// With as many THREADS as the pool has threads the blocks go to whichever thread is free; with fewer,
// each of at most THREADS threads takes neighbouring blocks.
struct Split {
  std::vector<std::pair<size_t, size_t>> rows;
  std::vector<std::pair<size_t, size_t>> cols;
};

// The split of a product of this shape with the current THREADS: at most
// p = min(kPartsPerThread · THREADS, work / kMinPartWork) blocks (one when THREADS < 2), made by halving
// the longer side of the block (rows on a tie) while the block count stays within p and the halved
// side keeps kMinPartSide entries; rows and columns cut evenly (entry i·side/count onwards).
Split gemm_split(size_t m, size_t k, size_t n);

// The kernel on rows r0 <= i < r1 of A and C (A has k columns, B and C have n); nothing when r0 >= r1,
// k = 0 or n = 0. Always on the calling thread.
void gemm_rows(const cplx* a, const cplx* b, cplx* c, size_t k, size_t n, size_t r0, size_t r1);

// Complex multiply-adds per second of gemm on this machine with the current THREADS (one probe product).
double measure_rate();

}  // namespace netz
