// Pivoted QR: q·r gives the matrix back, q has orthonormal columns, the kept rank is the true rank, and
// the team of threads changes no bit.
#include "structured/kette_qr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

namespace kette {
namespace {

std::vector<cplx> random_rank(std::mt19937_64& rng, size_t m, size_t n, size_t rank) {
  std::normal_distribution<double> g;
  std::vector<cplx> x(m * rank), y(rank * n), a(m * n, 0.0);
  for (auto& v : x) v = {g(rng), g(rng)};
  for (auto& v : y) v = {g(rng), g(rng)};
  for (size_t i = 0; i < m; ++i)
    for (size_t l = 0; l < rank; ++l)
      for (size_t j = 0; j < n; ++j) a[i * n + j] += x[i * rank + l] * y[l * n + j];
  return a;
}

TEST(QrPivot, FactorsAndFindsTheRank) {
  std::mt19937_64 rng(2);
  const size_t shapes[][3] = {{1, 1, 1}, {2, 8, 2}, {8, 2, 2}, {16, 16, 5}, {40, 24, 24}, {64, 128, 17}};
  for (const auto& s : shapes) {
    const size_t m = s[0], n = s[1], rank = s[2];
    const std::vector<cplx> a = random_rank(rng, m, n, rank);
    const QR f = qr_pivot(a, m, n, 1);
    EXPECT_EQ(f.k, rank) << m << "x" << n;
    double worst = 0, scale = 0;
    for (const cplx& x : a) scale = std::max(scale, std::abs(x));
    for (size_t i = 0; i < m; ++i)
      for (size_t j = 0; j < n; ++j) {
        cplx sum = 0;
        for (size_t l = 0; l < f.k; ++l) sum += f.q[i * f.k + l] * f.r[l * n + j];
        worst = std::max(worst, std::abs(sum - a[i * n + j]));
      }
    EXPECT_LT(worst, 1e-12 * scale);
    for (size_t x = 0; x < f.k; ++x)
      for (size_t y = 0; y < f.k; ++y) {
        cplx dot = 0;
        for (size_t i = 0; i < m; ++i) dot += std::conj(f.q[i * f.k + x]) * f.q[i * f.k + y];
        EXPECT_NEAR(std::abs(dot - (x == y ? 1.0 : 0.0)), 0.0, 1e-12);
      }
  }
  // The zero matrix keeps one column.
  const QR zero = qr_pivot(std::vector<cplx>(12, 0.0), 3, 4, 1);
  EXPECT_EQ(zero.k, 1u);
}

TEST(QrPivot, TeamGivesTheSameBits) {
  std::mt19937_64 rng(8);
  const size_t m = 320, n = 256;  // above 65536 entries: the team works
  const std::vector<cplx> a = random_rank(rng, m, n, 200);
  const QR one = qr_pivot(a, m, n, 1), four = qr_pivot(a, m, n, 4);
  ASSERT_EQ(one.k, four.k);
  EXPECT_EQ(0, std::memcmp(one.q.data(), four.q.data(), one.q.size() * sizeof(cplx)));
  EXPECT_EQ(0, std::memcmp(one.r.data(), four.r.data(), one.r.size() * sizeof(cplx)));
}

// Every job reaches exactly the participants it asks for (all by default, never more than the team),
// job after job, whether the workers slept in between or not.
TEST(QrPivot, PoolRunsTheParticipantsAJobAsksFor) {
  Pool pool(4);
  std::atomic<unsigned> mask{0};
  const struct {
    unsigned active, want;
  } cases[] = {{~0u, 15u}, {1, 1u}, {2, 3u}, {3, 7u}, {4, 15u}, {9, 15u}, {0, 1u}};
  for (int round = 0; round < 50; ++round)
    for (const auto& c : cases) {
      mask = 0;
      pool.run([&](unsigned i) { mask |= 1u << i; }, c.active);
      ASSERT_EQ(mask.load(), c.want) << "active " << c.active << " round " << round;
    }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  mask = 0;
  pool.run([&](unsigned i) { mask |= 1u << i; });
  EXPECT_EQ(mask.load(), 15u);
}

}  // namespace
}  // namespace kette
