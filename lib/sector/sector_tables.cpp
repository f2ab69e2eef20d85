/*
 * Builds the sorted list of n-bit patterns with k ones and the two tables that turn a pattern back
 * into its index. build_tables sizes the arrays from sector_dim, fills cfg in chunks on the worker
 * pool, and adds the rank tables while n is small enough for them. Each chunk unranks its first
 * pattern and then steps with next_pattern, so no chunk waits for another.
 */
#include "sector/sector_tables.h"

#include <stdexcept>

#include "core/workers.h"

namespace sektor_cpu {

uint64_t sector_dim(int n, int k) {
  if (k < 0 || k > n) return 0;
  const int m = std::min(k, n - k);
  unsigned __int128 r = 1;
  // The division leaves no remainder, because r becomes C(n - m + i, i) at each step: for n = 4, m
  // = 2 it runs 1, 3, 6.
  for (int i = 1; i <= m; ++i) r = r * static_cast<unsigned>(n - m + i) / static_cast<unsigned>(i);
  return static_cast<uint64_t>(r);
}

uint64_t unrank(int n, int k, uint64_t i) {
  // Patterns with bit b clear and r ones below it come first: C(b, r) of them.
  uint64_t v = 0;
  int r = k;
  for (int b = n - 1; b >= 0 && r > 0; --b) {
    const uint64_t below = sector_dim(b, r);
    if (i >= below) {
      v |= uint64_t{1} << b;
      i -= below;
      --r;
    }
  }
  return v;
}

template <class P>
void fill_patterns(int n, int k, int parts, P* cfg) {
  ph::chunks(sector_dim(n, k), parts, [cfg, n, k](int, unsigned long long b, unsigned long long e) {
    uint64_t v = unrank(n, k, b);
    cfg[b] = static_cast<P>(v);
    for (unsigned long long x = b + 1; x < e; ++x) {
      v = next_pattern(v);
      cfg[x] = static_cast<P>(v);
    }
  });
}

void fill_rank_tables(int n, int k, uint64_t* offB, uint32_t* rankA) {
  const int h = n / 2, H = n - h;
  uint64_t s = 0;
  for (uint64_t hi = 0; hi < (uint64_t{1} << H); ++hi) {
    const int r = k - __builtin_popcountll(hi);
    offB[hi] = s;
    // A high half with too many or too few ones has no patterns and adds nothing.
    if (r >= 0 && r <= h) s += sector_dim(h, r);
  }
  if (s != sector_dim(n, k)) throw std::invalid_argument("Sector table mismatch");
  uint32_t count[kRankTableSites / 2 + 1] = {};
  // Numbers the low halves of equal popcount in increasing order.
  for (uint64_t lo = 0; lo < (uint64_t{1} << h); ++lo) rankA[lo] = count[__builtin_popcountll(lo)]++;
}

template <class P>
Tables<P> build_tables(int n, int k, int parts) {
  Tables<P> t;
  t.n = n;
  t.k = k;
  t.h = n / 2;
  t.dim = sector_dim(n, k);
  t.cfg.resize(t.dim);
  fill_patterns<P>(n, k, parts, t.cfg.data());
  if (n <= kRankTableSites) {
    t.offB.resize(size_t{1} << (n - t.h));
    t.rankA.resize(size_t{1} << t.h);
    fill_rank_tables(n, k, t.offB.data(), t.rankA.data());
  }
  return t;
}

template void fill_patterns<uint32_t>(int, int, int, uint32_t*);
template void fill_patterns<uint64_t>(int, int, int, uint64_t*);
template Tables<uint32_t> build_tables<uint32_t>(int, int, int);
template Tables<uint64_t> build_tables<uint64_t>(int, int, int);

}  // namespace sektor_cpu
