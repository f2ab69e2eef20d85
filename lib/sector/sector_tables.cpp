#include "sector/sector_tables.h"

#include <stdexcept>

#include "core/workers.h"

namespace sektor_cpu {

uint64_t sector_dim(int n, int k) {
  if (k < 0 || k > n) return 0;
  const int m = std::min(k, n - k);
  unsigned __int128 r = 1;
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
Tables<P> build_tables(int n, int k, int parts) {
  Tables<P> t;
  t.n = n;
  t.k = k;
  t.h = n / 2;
  t.dim = sector_dim(n, k);
  t.cfg.resize(t.dim);
  P* cfg = t.cfg.data();
  const int nn = n, kk = k;
  ph::chunks(t.dim, parts, [cfg, nn, kk](int, unsigned long long b, unsigned long long e) {
    uint64_t v = unrank(nn, kk, b);
    cfg[b] = static_cast<P>(v);
    for (unsigned long long x = b + 1; x < e; ++x) {
      v = next_pattern(v);
      cfg[x] = static_cast<P>(v);
    }
  });

  if (n <= kRankTableSites) {
    const int h = t.h, H = n - h;
    t.offB.assign(size_t{1} << H, 0);
    uint64_t s = 0;
    for (uint64_t hi = 0; hi < (uint64_t{1} << H); ++hi) {
      const int r = k - __builtin_popcountll(hi);
      if (r >= 0 && r <= h) {
        t.offB[hi] = s;
        s += sector_dim(h, r);
      }
    }
    if (s != t.dim) throw std::invalid_argument("Sector table mismatch");
    t.rankA.resize(size_t{1} << h);
    uint32_t count[33] = {};
    for (uint64_t lo = 0; lo < (uint64_t{1} << h); ++lo) t.rankA[lo] = count[__builtin_popcountll(lo)]++;
  }
  return t;
}

template Tables<uint32_t> build_tables<uint32_t>(int, int, int);
template Tables<uint64_t> build_tables<uint64_t>(int, int, int);

}  // namespace sektor_cpu
