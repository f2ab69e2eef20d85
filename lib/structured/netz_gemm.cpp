#include "structured/netz_gemm.h"

#include <algorithm>
#include <chrono>

#include "core/isa.h"
#include "core/workers.h"
#include "structured/netz_gemm_simd.h"

namespace netz {

int THREADS = 1;

namespace {

// The portable kernel: rows in blocks of 32, inner indices in blocks of 64, zero entries of A skipped.
void rows_plain(const double* a, const double* b, double* c, size_t k, size_t n, size_t r0, size_t r1, size_t c0,
                size_t c1, bool set) {
  const size_t w = 2 * n;
  for (size_t rb = r0; rb < r1; rb += 32) {
    const size_t re = std::min(rb + 32, r1);
    if (set)
      for (size_t i = rb; i < re; ++i) std::fill(c + i * w + 2 * c0, c + i * w + 2 * c1, 0.0);
    for (size_t jb = 0; jb < k; jb += 64) {
      const size_t je = std::min(jb + 64, k);
      for (size_t i = rb; i < re; ++i) {
        double* crow = c + i * w;
        for (size_t j = jb; j < je; ++j) {
          const double ar = a[2 * (i * k + j)], ai = a[2 * (i * k + j) + 1];
          if (ar == 0.0 && ai == 0.0) continue;
          const double* brow = b + j * w;
          for (size_t x = 2 * c0; x < 2 * c1; x += 2) {
            const double br = brow[x], bi = brow[x + 1];
            double re_ = crow[x], im = crow[x + 1];
            re_ += ar * br;
            re_ -= ai * bi;
            im += ar * bi;
            im += ai * br;
            crow[x] = re_;
            crow[x + 1] = im;
          }
        }
      }
    }
  }
}

detail::RowKernel kernel() {
  switch (ph::active_isa()) {
    case ph::Isa::avx512:
      if (detail::RowKernel k = detail::rows_avx512()) return k;
      [[fallthrough]];
    case ph::Isa::avx2:
      if (detail::RowKernel k = detail::rows_avx2()) return k;
      [[fallthrough]];
    default:
      return rows_plain;
  }
}

const double* raw(const cplx* p) { return reinterpret_cast<const double*>(p); }

}  // namespace

void gemm_rows(const cplx* a, const cplx* b, cplx* c, size_t k, size_t n, size_t r0, size_t r1) {
  if (r0 >= r1 || k == 0 || n == 0) return;
  kernel()(raw(a), raw(b), reinterpret_cast<double*>(c), k, n, r0, r1, 0, n, false);
}

Split gemm_split(size_t m, size_t k, size_t n) {
  const double work = static_cast<double>(m) * static_cast<double>(k) * static_cast<double>(n);
  // One part per kMinPartWork multiply-adds: below that, waking a thread costs more than it saves.
  const size_t by_work = static_cast<size_t>(std::min(work / kMinPartWork, 1e6));
  const size_t threads = static_cast<size_t>(std::max(THREADS, 1));
  // Several parts a thread, so that a thread that gets less of a busy machine takes fewer of them.
  const size_t parts = threads < 2 ? 1 : std::min(threads * kPartsPerThread, by_work);
  // The longer side of a block is halved while parts are wanted: a block of r rows and c columns reads
  // (and packs) r·k entries of A and k·c of B for r·k·c multiply-adds, so square blocks read the least.
  size_t pr = 1, pc = 1;
  while (pr * pc * 2 <= parts) {
    const size_t rows = m / pr, cols = n / pc;
    const bool row_ok = rows / 2 >= kMinPartSide, col_ok = cols / 2 >= kMinPartSide;
    if (row_ok && (rows >= cols || !col_ok))
      pr *= 2;
    else if (col_ok)
      pc *= 2;
    else
      break;
  }
  const auto cut = [](size_t side, size_t count) {
    std::vector<std::pair<size_t, size_t>> out;
    for (size_t i = 0; i < count; ++i) out.emplace_back(i * side / count, (i + 1) * side / count);
    return out;
  };
  return Split{cut(m, pr), cut(n, pc)};
}

namespace {

void product(const cplx* a, const cplx* b, cplx* c, size_t m, size_t k, size_t n, bool set) {
  if (m == 0 || n == 0) return;
  if (k == 0) {
    if (set) std::fill(c, c + m * n, cplx(0.0, 0.0));
    return;
  }
  const detail::RowKernel run = kernel();
  double* cd = reinterpret_cast<double*>(c);
  const Split split = gemm_split(m, k, n);
  const size_t count = split.rows.size() * split.cols.size();
  const auto part = [&](size_t p) {
    const auto& r = split.rows[p / split.cols.size()];
    const auto& c = split.cols[p % split.cols.size()];
    run(raw(a), raw(b), cd, k, n, r.first, r.second, c.first, c.second, set);
  };
  if (count == 1) {
    part(0);
    return;
  }
  const auto body = [&](int, unsigned long long first, unsigned long long last) {
    for (unsigned long long p = first; p < last; ++p) part(p);
  };
  ph::Workers* pool = ph::pool();
  if (pool && THREADS > pool->size()) {
    // Every thread of the pool may work: each block goes to whichever thread is free next.
    pool->run(count, static_cast<int>(count), body);
    return;
  }
  // One pool part per THREADS share of neighbouring blocks; a pool with fewer threads runs them one
  // after the other. Which thread computes a block changes no bit of the result. With `set`, each
  // block is written without being read, so fresh pages are touched by the thread that computes them.
  ph::chunks(count, THREADS, body);
}

}  // namespace

void gemm(const cplx* a, const cplx* b, cplx* c, size_t m, size_t k, size_t n) {
  if (k == 0) return;
  product(a, b, c, m, k, n, false);
}

void gemm_set(const cplx* a, const cplx* b, cplx* c, size_t m, size_t k, size_t n) { product(a, b, c, m, k, n, true); }

void gemm(const std::vector<cplx>& A, const std::vector<cplx>& B, std::vector<cplx>& C, size_t m, size_t k,
          size_t n) {
  gemm(A.data(), B.data(), C.data(), m, k, n);
}

double measure_rate() {
  const size_t m = 16384, k = 16, n = 64;
  const std::vector<cplx> a(m * k, cplx(0.7, 0.1)), b(k * n, cplx(0.3, -0.2));
  std::vector<cplx> c(m * n);
  const auto t0 = std::chrono::steady_clock::now();
  gemm(a, b, c, m, k, n);
  const auto t1 = std::chrono::steady_clock::now();
  volatile double sink = c[m * n / 2].real();
  (void)sink;
  const double seconds =
      std::max(std::chrono::duration<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0)).count(), 1e-6);
  return std::max(16777216.0 / seconds, 1e7);
}

}  // namespace netz
