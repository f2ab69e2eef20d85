/*
 * Turns squared amplitudes into shots or a <Z> value, for a sparse map or for a full vector.
 * Sampling adds the weights up in index order, checks the total, scales uniform draws by it and
 * finds the index whose cumulative interval holds each draw. The vector is stored by position, so
 * sampled indices are translated to qubit order through the layout, while for <Z> the mask is
 * translated to positions instead.
 */
#include "api/dense_sampling.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/compensated.h"
#include "core/workers.h"

namespace ph {

namespace {

[[noreturn]] void fail(const char* message) { throw std::invalid_argument(message); }

void check_probability_total(double total) {
  // A NaN total would pass the comparison, since comparing with NaN is false, hence the separate
  // finiteness test.
  if (!std::isfinite(total) || std::fabs(total - 1.0) >= 1e-9) fail("Probability total drift");
}

// Parts of a reduction over `items` (block sums, Z sums).
int reduction_parts(unsigned long long items, unsigned long long amplitudes) {
  // run_dense sets run_threads to 1 below 18 qubits, so those groups are summed in one part.
  const int threads = amplitudes >= kParallelMin ? run_threads : 1;
  const int pool_parts = pool() ? pool()->size() + 1 : 1;
  return static_cast<int>(std::max<unsigned long long>(
      1, std::min<unsigned long long>({items, static_cast<unsigned long long>(pool_parts),
                                       static_cast<unsigned long long>(threads)})));
}

}  // namespace

std::vector<std::pair<double, int>> sorted_draws(double total, int shots, Rng& rng) {
  std::vector<std::pair<double, int>> draws(static_cast<size_t>(shots));
  // The shot number travels with its value, so that a result found in sorted order can be stored
  // under the right shot.
  for (int s = 0; s < shots; ++s) draws[static_cast<size_t>(s)] = {total * uniform(rng), s};
  std::sort(draws.begin(), draws.end());
  return draws;
}

void sample_sparse(const Sparse& sparse, Rng& rng, std::vector<uint64_t>& shots) {
  std::vector<std::pair<uint64_t, double>> pairs;
  pairs.reserve(sparse.amplitudes.size());
  for (const auto& [index, a] : sparse.amplitudes) pairs.emplace_back(index, std::norm(a));
  std::sort(pairs.begin(), pairs.end());
  std::vector<double> cumulative(pairs.size());
  double total = 0;
  for (size_t i = 0; i < pairs.size(); ++i) cumulative[i] = total += pairs[i].second;
  // An empty map has total 0 and fails here, before pairs.size() - 1 below could wrap around.
  check_probability_total(total);
  for (uint64_t& shot : shots) {
    const double target = total * uniform(rng);
    // Finds the first cumulative value strictly above the target, which skips zero weights:
    // weights 0.5, 0, 0.5 and target 0.5 give index 2.
    const size_t i = static_cast<size_t>(std::upper_bound(cumulative.begin(), cumulative.end(), target) - cumulative.begin());
    shot = pairs[std::min(i, pairs.size() - 1)].first;
  }
}

double sample_state(const State& state, const Layout& layout, bool table_request, Rng& rng,
                    std::vector<uint64_t>& shots, std::vector<double>* table) {
  const unsigned long long N = state.size();
  // Blocks hold up to 4,096 amplitudes: 12 qubits make one block, 18 qubits make 64.
  const unsigned long long K = std::min<unsigned long long>(N, 4096);
  const unsigned long long M = N / K;
  const cplx* a = state.amps.data;
  std::vector<double> block_sums(M, 0.0);
  chunks(M, reduction_parts(M, N), [&](int, unsigned long long b0, unsigned long long b1) {
    for (unsigned long long b = b0; b < b1; ++b) {
      block_sums[b] = weight_sum(a + b * K, K);
    }
  });
  std::vector<double> C(M + 1, 0.0);
  for (unsigned long long b = 0; b < M; ++b) C[b + 1] = C[b] + block_sums[b];
  const double T = C[M];
  check_probability_total(T);
  if (M == 1 && table_request) {
    table->resize(N);
    for (unsigned long long i = 0; i < N; ++i) (*table)[layout.to_qubits(i)] = std::norm(a[i]);
    // The table replaces the shots, so this branch takes nothing from the generator.
    shots.clear();
  } else if (M == 1) {
    std::vector<double> c(N);
    double run = 0;
    unsigned long long last_positive = 0;
    for (unsigned long long i = 0; i < N; ++i) {
      const double p = std::norm(a[i]);
      c[i] = run += p;
      if (p > 0) last_positive = i;
    }
    for (uint64_t& shot : shots) {
      const double target = T * uniform(rng);
      unsigned long long i = static_cast<unsigned long long>(std::upper_bound(c.begin(), c.end(), target) - c.begin());
      // T and the running sum are added up separately and may differ by rounding, so a target can
      // lie past the last entry.
      if (i >= N) i = last_positive;
      if (!(std::norm(a[i]) > 0)) fail("Sampled an impossible answer");
      shot = layout.to_qubits(i);
    }
  } else {
    const auto draws = sorted_draws(T, static_cast<int>(shots.size()), rng);
    unsigned long long b = 0, i = 0, last_positive = 0;
    double R = 0;
    bool first = true, have_positive = false;
    for (const auto& [v, s] : draws) {
      // Sorted draws let the walk go forward only. Whole blocks are skipped by their sums, and R,
      // the weight before index i, restarts from C[b].
      if (first || v >= C[b + 1]) {
        while (v >= C[b + 1] && b < M - 1) ++b;
        i = b * K;
        R = C[b];
        first = false;
      }
      unsigned long long chosen = ~0ULL;
      const unsigned long long end = (b + 1) * K;
      while (i < end) {
        const double p = std::norm(a[i]);
        if (p > 0) {
          last_positive = i;
          have_positive = true;
          if (v < R + p) {
            // Neither i nor R moves past the chosen amplitude, so the next draw can pick it again:
            // with R = 0.25 and p = 0.5, draws 0.3 and 0.6 both land here.
            chosen = i;
            break;
          }
        }
        R += p;
        ++i;
      }
      if (chosen == ~0ULL) {
        if (!have_positive) fail("Sampled an impossible answer");
        // Rounding can leave a draw just beyond the block's scanned weight; it then takes the last
        // nonzero amplitude passed.
        chosen = last_positive;
      }
      if (!(std::norm(a[chosen]) > 0)) fail("Sampled an impossible answer");
      shots[static_cast<size_t>(s)] = layout.to_qubits(chosen);
    }
  }
  return T;
}

double sparse_z(const Sparse& sparse, uint64_t z_mask) {
  double e = 0;
  // An odd number of masked ones counts negative: index 6 with mask 3 shares one bit, so its
  // weight is subtracted.
  for (const auto& [index, a] : sparse.amplitudes) e += (__builtin_popcountll(index & z_mask) & 1 ? -1.0 : 1.0) * std::norm(a);
  return e;
}

double state_z(const State& state, const Layout& layout, uint64_t z_mask) {
  const unsigned long long N = state.size();
  const uint64_t m = layout.to_positions(z_mask);
  const int parts = reduction_parts(N, N);
  std::vector<double> partial(static_cast<size_t>(parts), 0.0);
  const cplx* a = state.amps.data;
  chunks(N, parts, [&](int part, unsigned long long b0, unsigned long long b1) {
    double e = 0;
    for (unsigned long long i = b0; i < b1; ++i) e += (__builtin_popcountll(i & m) & 1 ? -1.0 : 1.0) * std::norm(a[i]);
    // Each part writes its own slot, so no lock is needed, and the slots are added in part order
    // whichever finishes first.
    partial[static_cast<size_t>(part)] = e;
  });
  double e = 0;
  for (double x : partial) e += x;
  return e;
}

}  // namespace ph
