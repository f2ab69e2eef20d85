// Mean occupation of every site and the density rows of a series. `besetzung` sums in chunks on the core's
// worker pool, each chunk into private bins added up in chunk order on the calling thread afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/workers.h"

namespace sektor_cpu {

// Below this many sites the sums go through bins of the low and high pattern halves.
inline constexpr int kBinnedSitesBelow = 35;

// occ[q] = sum of weight(x) over sector indices x whose pattern cfg[x] has bit q set; occ[n] = sum of all
// weights. weight(x) must be safe to call from any thread.
template <class P, class Weight>
std::vector<double> besetzung(int n, uint64_t dim, const P* cfg, int parts, const Weight& weight) {
  std::vector<double> occ(static_cast<size_t>(n) + 1, 0.0);
  std::vector<std::vector<double>> bins(static_cast<size_t>(std::max(parts, 1)));
  if (n < kBinnedSitesBelow) {
    const int h = n / 2, H = n - h;
    const uint64_t low_mask = (uint64_t{1} << h) - 1;
    const size_t lows = size_t{1} << h, highs = size_t{1} << H;
    ph::chunks(dim, parts, [&](int part, unsigned long long b, unsigned long long e) {
      std::vector<double>& bin = bins[part];
      bin.assign(lows + highs, 0.0);
      double* low = bin.data();
      double* high = low + lows;
      for (unsigned long long x = b; x < e; ++x) {
        const double w = weight(x);
        const uint64_t v = cfg[x];
        low[v & low_mask] += w;
        high[v >> h] += w;
      }
    });
    std::vector<double> L(lows, 0.0), Hb(highs, 0.0);
    for (const auto& bin : bins) {
      if (bin.empty()) continue;
      for (size_t i = 0; i < lows; ++i) L[i] += bin[i];
      for (size_t i = 0; i < highs; ++i) Hb[i] += bin[lows + i];
    }
    for (uint64_t lo = 0; lo < lows; ++lo) {
      occ[n] += L[lo];
      for (uint64_t m = lo; m != 0; m &= m - 1) occ[__builtin_ctzll(m)] += L[lo];
    }
    for (uint64_t hi = 0; hi < highs; ++hi)
      for (uint64_t m = hi; m != 0; m &= m - 1) occ[h + __builtin_ctzll(m)] += Hb[hi];
    return occ;
  }
  ph::chunks(dim, parts, [&](int part, unsigned long long b, unsigned long long e) {
    std::vector<double>& sum = bins[part];
    sum.assign(static_cast<size_t>(n) + 1, 0.0);
    for (unsigned long long x = b; x < e; ++x) {
      const double w = weight(x);
      sum[n] += w;
      for (uint64_t m = cfg[x]; m != 0; m &= m - 1) sum[__builtin_ctzll(m)] += w;
    }
  });
  for (const auto& sum : bins)
    for (size_t i = 0; i < sum.size(); ++i) occ[i] += sum[i];
  return occ;
}

// Checks the norm occ[n] (finite and within 1e-9 of 1, else "State norm drift"), raises norm_error to
// |norm - 1| and appends "[o0,...,o(n-1)]" (",[" after the first row) with 12 significant digits.
void density_row(const std::vector<double>& occ, bool first, std::string& text, double& norm_error);

}  // namespace sektor_cpu
