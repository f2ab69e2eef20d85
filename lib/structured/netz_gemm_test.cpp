// The complex product: row chunks, zero skipping, agreement with a plain loop for every instruction set
// of this machine, and bit-identical results at any thread count.
#include "structured/netz_gemm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "core/isa.h"
#include "core/workers.h"

namespace netz {
namespace {

using Ranges = std::vector<std::pair<size_t, size_t>>;

struct ThreadsScope {
  explicit ThreadsScope(int t) : old(THREADS) { THREADS = t; }
  ~ThreadsScope() { THREADS = old; }
  int old;
};

struct IsaScope {
  ~IsaScope() { ph::select_isa(ph::best_isa()); }
};

std::vector<ph::Isa> isas() {
  std::vector<ph::Isa> out = {ph::Isa::plain};
  if (static_cast<int>(ph::best_isa()) >= 1) out.push_back(ph::Isa::avx2);
  if (static_cast<int>(ph::best_isa()) >= 2) out.push_back(ph::Isa::avx512);
  return out;
}

std::vector<cplx> random_matrix(std::mt19937_64& rng, size_t count, double zero_share = 0.0) {
  std::uniform_real_distribution<double> u(-1, 1), pick(0, 1);
  std::vector<cplx> v(count);
  for (auto& x : v) x = pick(rng) < zero_share ? cplx(0) : cplx(u(rng), u(rng));
  return v;
}

std::vector<cplx> plain_product(const std::vector<cplx>& a, const std::vector<cplx>& b, std::vector<cplx> c,
                                size_t m, size_t k, size_t n) {
  for (size_t i = 0; i < m; ++i)
    for (size_t j = 0; j < k; ++j)
      for (size_t x = 0; x < n; ++x) c[i * n + x] += a[i * k + j] * b[j * n + x];
  return c;
}

TEST(Gemm, RowChunks) {
  struct Case {
    int threads;
    size_t m, k, n;
    Ranges want;
  };
  const Case cases[] = {
      {8, 4194303, 1, 1, {{0, 4194303}}},                      // one short of the threshold
      {2, 4, 1024, 1024, {{0, 2}, {2, 4}}},                    // exactly the threshold
      {2, 5, 1024, 1024, {{0, 3}, {3, 5}}},                    // ceil(m/2) and the rest
      {8, 17, 512, 512, {{0, 3}, {3, 6}, {6, 9}, {9, 12}, {12, 15}, {15, 17}}},
      {8, 15, 4096, 4096, {{0, 15}}},                          // 15 < 2·8 stays on the caller
      {1, 1024, 1024, 1024, {{0, 1024}}},
  };
  for (const Case& c : cases) {
    ThreadsScope scope(c.threads);
    EXPECT_EQ(gemm_chunks(c.m, c.k, c.n), c.want) << c.m << " rows at " << c.threads << " threads";
  }
}

TEST(Gemm, EmptyShapesLeaveC) {
  std::vector<cplx> a(4, 1.0), b(4, 1.0), c(4, cplx(2, 3));
  gemm(a.data(), b.data(), c.data(), 2, 0, 2);
  gemm_rows(a.data(), b.data(), c.data(), 2, 2, 1, 1);
  gemm_rows(a.data(), b.data(), c.data(), 2, 2, 2, 1);
  EXPECT_EQ(c, std::vector<cplx>(4, cplx(2, 3)));
}

TEST(Gemm, ZeroOfASkipsInfiniteRowsOfB) {
  IsaScope restore;
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  // Shapes for the streaming path and for the packed register tiles.
  for (size_t m : {3, 40})
    for (ph::Isa isa : isas()) {
      ASSERT_TRUE(ph::select_isa(isa));
      const size_t k = 24, n = 40;
      std::mt19937_64 rng(5);
      std::vector<cplx> a = random_matrix(rng, m * k), b = random_matrix(rng, k * n);
      for (size_t i = 0; i < m; ++i) a[i * k + 7] = 0.0;
      for (size_t x = 0; x < n; ++x) b[7 * n + x] = x % 2 ? cplx(inf, 1) : cplx(nan, nan);
      std::vector<cplx> c(m * n, 0.0);
      gemm(a, b, c, m, k, n);
      for (const cplx& x : c) ASSERT_TRUE(std::isfinite(x.real()) && std::isfinite(x.imag())) << ph::isa_name(isa);
    }
}

TEST(Gemm, RandomShapesMatchPlainLoop) {
  IsaScope restore;
  std::mt19937_64 rng(11);
  const size_t shapes[][3] = {{1, 1, 1},   {1, 300, 7},  {5, 3, 9},     {7, 70, 33},  {37, 129, 61},
                              {64, 64, 64}, {97, 257, 18}, {200, 9, 515}, {13, 600, 16}, {130, 140, 530}};
  for (const auto& s : shapes) {
    const size_t m = s[0], k = s[1], n = s[2];
    const auto a = random_matrix(rng, m * k, 0.2), b = random_matrix(rng, k * n), c0 = random_matrix(rng, m * n);
    const auto want = plain_product(a, b, c0, m, k, n);
    double scale = 0;
    for (const cplx& x : want) scale = std::max(scale, std::abs(x));
    for (ph::Isa isa : isas()) {
      ASSERT_TRUE(ph::select_isa(isa));
      std::vector<cplx> c = c0;
      gemm(a, b, c, m, k, n);
      double worst = 0;
      for (size_t i = 0; i < c.size(); ++i) worst = std::max(worst, std::abs(c[i] - want[i]));
      EXPECT_LE(worst, 1e-14 * scale * std::sqrt(static_cast<double>(k))) << ph::isa_name(isa) << " " << m << "x" << k << "x" << n;
    }
  }
}

TEST(Gemm, SameBitsAtOneAndEightThreads) {
  ph::install_pool(8);
  IsaScope restore;
  std::mt19937_64 rng(3);
  const size_t m = 301, k = 150, n = 260;  // above the threshold: 301 rows in chunks of 38
  const auto a = random_matrix(rng, m * k, 0.3), b = random_matrix(rng, k * n), c0 = random_matrix(rng, m * n);
  for (ph::Isa isa : isas()) {
    ASSERT_TRUE(ph::select_isa(isa));
    std::vector<cplx> one = c0, eight = c0;
    {
      ThreadsScope s(1);
      gemm(a, b, one, m, k, n);
    }
    {
      ThreadsScope s(8);
      ASSERT_EQ(gemm_chunks(m, k, n).size(), 8u);
      gemm(a, b, eight, m, k, n);
    }
    EXPECT_EQ(0, std::memcmp(one.data(), eight.data(), one.size() * sizeof(cplx))) << ph::isa_name(isa);
  }
  ph::install_pool(1);
}

TEST(Gemm, RateProbeIsPositive) {
  const double rate = measure_rate();
  EXPECT_GE(rate, 1e7);
  EXPECT_LE(rate, 16777216.0 * 1e6);
}

}  // namespace
}  // namespace netz
