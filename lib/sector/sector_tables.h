// The basis of one particle sector: every n-bit pattern with k ones in increasing order (`cfg`) and the
// rank of a pattern in it, from two small tables up to 34 sites and by binary search above. Built once
// per run on the calling thread with the worker pool; read-only afterwards, so any thread may read it.
#pragma once

#include <cstdint>
#include <vector>

namespace sektor_cpu {

// C(n, k) exactly (every intermediate product in 128 bits); 0 when k > n or k < 0.
uint64_t sector_dim(int n, int k);

// The sites up to which the rank tables exist (their high half has at most 17 bits).
inline constexpr int kRankTableSites = 34;

// Index of pattern v in cfg[0, dim): offB[v >> h] + rankA[low h bits of v] with the tables, else the
// first entry not below v.
template <class P>
inline uint64_t rank_in(P v, int h, uint64_t dim, const P* cfg, const uint64_t* offB, const uint32_t* rankA) {
  if (offB != nullptr) return offB[v >> h] + rankA[v & ((P{1} << h) - 1)];
  uint64_t lo = 0, hi = dim;
  while (lo < hi) {
    const uint64_t mid = lo + (hi - lo) / 2;
    if (cfg[mid] < v) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// Pattern P is uint32_t for n <= 32 and uint64_t above.
template <class P>
struct Tables {
  int n = 0;
  int k = 0;
  int h = 0;  // low half of a pattern: floor(n / 2) bits
  uint64_t dim = 0;
  std::vector<P> cfg;
  std::vector<uint64_t> offB;   // per high half: patterns with a smaller high half; empty above 34 sites
  std::vector<uint32_t> rankA;  // per low half: smaller values of the same popcount

  bool linear() const { return !offB.empty(); }

  // Index of pattern v in cfg; v must hold exactly k ones within n bits.
  uint64_t rank(P v) const {
    return rank_in(v, h, dim, cfg.data(), linear() ? offB.data() : nullptr, rankA.data());
  }
};

// The i-th smallest n-bit pattern with k ones (i < C(n, k)).
uint64_t unrank(int n, int k, uint64_t i);

// The next larger pattern with the same number of ones (Gosper's rule); v != 0.
inline uint64_t next_pattern(uint64_t v) {
  const uint64_t t = v | (v - 1);
  return (t + 1) | (((~t & (t + 1)) - 1) >> (__builtin_ctzll(v) + 1));
}

// Writes the C(n, k) patterns in increasing order to cfg, in `parts` chunks on the worker pool.
template <class P>
void fill_patterns(int n, int k, int parts, P* cfg);

// Fills offB (2^(n - h) entries) and rankA (2^h entries), h = floor(n / 2), for n <= 34. Throws
// std::invalid_argument "Sector table mismatch" when offB does not add up to C(n, k).
void fill_rank_tables(int n, int k, uint64_t* offB, uint32_t* rankA);

// Builds cfg and, up to 34 sites, the rank tables, in `parts` chunks on the worker pool. Throws
// std::invalid_argument "Sector table mismatch" when the rank tables do not add up to dim and
// std::bad_alloc when memory runs out.
template <class P>
Tables<P> build_tables(int n, int k, int parts);

extern template void fill_patterns<uint32_t>(int, int, int, uint32_t*);
extern template void fill_patterns<uint64_t>(int, int, int, uint64_t*);
extern template Tables<uint32_t> build_tables<uint32_t>(int, int, int);
extern template Tables<uint64_t> build_tables<uint64_t>(int, int, int);

}  // namespace sektor_cpu
