// The complex product: how it is shared out, zero skipping, agreement with a plain loop for every
// instruction set of this machine, and bit-identical results at any thread count and with a C that is
// written rather than added to.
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

TEST(Gemm, SplitFollowsWorkAndShape) {
  struct Case {
    int threads;
    size_t m, k, n;
    bool columns;
    Ranges want;
  };
  const Case cases[] = {
      {8, 1048575, 1, 1, false, {{0, 1048575}}},                     // one short of one part's work
      {8, 4, 512, 1024, true, {{0, 512}, {512, 1024}}},              // two parts' work, more columns than rows
      {2, 5, 1024, 1024, true, {{0, 512}, {512, 1024}}},
      {2, 1024, 1024, 5, false, {{0, 512}, {512, 1024}}},
      {8, 17, 512, 512, true, {{0, 128}, {128, 256}, {256, 384}, {384, 512}}},  // 4.25 parts' work
      {8, 17, 1024, 512, true, {{0, 64}, {64, 128}, {128, 192}, {192, 256}, {256, 320}, {320, 384}, {384, 448}, {448, 512}}},
      {8, 600, 4, 1000, true, {{0, 500}, {500, 1000}}},             // 2.4 parts' work: two parts
      {8, 3, 4096, 3, false, {{0, 3}}},                              // no side of at least 2 entries per part
      {1, 1024, 1024, 1024, false, {{0, 1024}}},
  };
  for (const Case& c : cases) {
    ThreadsScope scope(c.threads);
    const Split s = gemm_split(c.m, c.k, c.n);
    EXPECT_EQ(s.columns, c.columns) << c.m << "x" << c.k << "x" << c.n << " at " << c.threads << " threads";
    EXPECT_EQ(s.ranges, c.want) << c.m << "x" << c.k << "x" << c.n << " at " << c.threads << " threads";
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

// Shared out by rows and by columns, and written into a C of stale contents: the same bits as one
// thread adding into zeros.
TEST(Gemm, SameBitsAtOneAndEightThreadsAndWhenSet) {
  ph::install_pool(8);
  IsaScope restore;
  std::mt19937_64 rng(3);
  struct Shape {
    size_t m, k, n;
    bool columns;
  };
  const Shape shapes[] = {{301, 150, 260, false}, {40, 150, 2003, true}, {7, 1200, 1000, true}};
  for (const Shape& sh : shapes) {
    const size_t m = sh.m, k = sh.k, n = sh.n;
    const auto a = random_matrix(rng, m * k, 0.3), b = random_matrix(rng, k * n), c0 = random_matrix(rng, m * n);
    for (ph::Isa isa : isas()) {
      ASSERT_TRUE(ph::select_isa(isa));
      std::vector<cplx> one = c0, eight = c0, zeros(m * n, 0.0), set1 = c0, set8 = c0;
      {
        ThreadsScope s(1);
        gemm(a, b, one, m, k, n);
        gemm(a, b, zeros, m, k, n);
        gemm_set(a.data(), b.data(), set1.data(), m, k, n);
      }
      {
        ThreadsScope s(8);
        const Split split = gemm_split(m, k, n);
        ASSERT_EQ(split.ranges.size(), 8u) << m;
        ASSERT_EQ(split.columns, sh.columns) << m;
        gemm(a, b, eight, m, k, n);
        gemm_set(a.data(), b.data(), set8.data(), m, k, n);
      }
      const auto same = [](const std::vector<cplx>& x, const std::vector<cplx>& y) {
        return std::memcmp(x.data(), y.data(), x.size() * sizeof(cplx)) == 0;
      };
      EXPECT_TRUE(same(one, eight)) << ph::isa_name(isa) << " " << m;
      EXPECT_TRUE(same(zeros, set1)) << ph::isa_name(isa) << " " << m;
      EXPECT_TRUE(same(zeros, set8)) << ph::isa_name(isa) << " " << m;
    }
  }
  // Nothing to sum: a set product is zero.
  std::vector<cplx> c(6, cplx(3, 4));
  gemm_set(nullptr, nullptr, c.data(), 2, 0, 3);
  EXPECT_EQ(c, std::vector<cplx>(6, 0.0));
  ph::install_pool(1);
}

TEST(Gemm, RateProbeIsPositive) {
  const double rate = measure_rate();
  EXPECT_GE(rate, 1e7);
  EXPECT_LE(rate, 16777216.0 * 1e6);
}

}  // namespace
}  // namespace netz
