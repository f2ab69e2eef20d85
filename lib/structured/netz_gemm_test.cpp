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
  const auto even = [](size_t side, size_t parts) {
    Ranges r;
    for (size_t i = 0; i < parts; ++i) r.emplace_back(i * side / parts, (i + 1) * side / parts);
    return r;
  };
  struct Case {
    int threads;
    size_t m, k, n;
    Ranges rows, cols;
  };
  const Case cases[] = {
      {8, 1048575, 1, 1, {{0, 1048575}}, {{0, 1}}},          // one short of one part's work
      {8, 4, 512, 1024, {{0, 4}}, even(1024, 2)},            // two parts' work; too few rows to cut
      {2, 5, 1024, 1024, {{0, 5}}, even(1024, 4)},           // five parts' work: four blocks
      {2, 1024, 1024, 5, even(1024, 4), {{0, 5}}},
      {8, 600, 4, 1000, {{0, 600}}, even(1000, 2)},          // 2.4 parts' work: the longer side halved
      {8, 64, 4096, 48, even(64, 4), even(48, 2)},           // 12 parts' work: 8 blocks near square
      {8, 256, 16384, 256, even(256, 8), even(256, 4)},      // four parts a thread at most
      {8, 2048, 512, 2048, even(2048, 8), even(2048, 4)},
      {8, 3, 4096, 3, {{0, 3}}, {{0, 3}}},                   // too little work
      {8, 20, 1048576, 20, {{0, 20}}, {{0, 20}}},            // sides too short to halve
      {1, 1024, 1024, 1024, {{0, 1024}}, {{0, 1024}}},
  };
  for (const Case& c : cases) {
    ThreadsScope scope(c.threads);
    const Split s = gemm_split(c.m, c.k, c.n);
    EXPECT_EQ(s.rows, c.rows) << c.m << "x" << c.k << "x" << c.n << " at " << c.threads << " threads";
    EXPECT_EQ(s.cols, c.cols) << c.m << "x" << c.k << "x" << c.n << " at " << c.threads << " threads";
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

// Shared out in blocks (rows, columns, both), on the whole pool and on part of it, and written into a C
// of stale contents: the same bits as one thread adding into zeros.
TEST(Gemm, SameBitsAtOneAndEightThreadsAndWhenSet) {
  ph::install_pool(8);
  IsaScope restore;
  std::mt19937_64 rng(3);
  struct Shape {
    size_t m, k, n;
  };
  const Shape shapes[] = {{301, 150, 260}, {40, 150, 2003}, {7, 1200, 1000}};
  for (const Shape& sh : shapes) {
    const size_t m = sh.m, k = sh.k, n = sh.n;
    const auto a = random_matrix(rng, m * k, 0.3), b = random_matrix(rng, k * n), c0 = random_matrix(rng, m * n);
    for (ph::Isa isa : isas()) {
      ASSERT_TRUE(ph::select_isa(isa));
      std::vector<cplx> one = c0, eight = c0, three = c0, zeros(m * n, 0.0), set1 = c0, set8 = c0;
      {
        ThreadsScope s(1);
        gemm(a, b, one, m, k, n);
        gemm(a, b, zeros, m, k, n);
        gemm_set(a.data(), b.data(), set1.data(), m, k, n);
      }
      {
        ThreadsScope s(8);  // the whole pool: parts to whichever thread is free
        const Split split = gemm_split(m, k, n);
        ASSERT_GE(split.rows.size() * split.cols.size(), 8u) << m;
        gemm(a, b, eight, m, k, n);
        gemm_set(a.data(), b.data(), set8.data(), m, k, n);
      }
      {
        ThreadsScope s(3);  // part of the pool: neighbouring parts per thread
        const Split split = gemm_split(m, k, n);
        ASSERT_GE(split.rows.size() * split.cols.size(), 3u) << m;
        gemm(a, b, three, m, k, n);
      }
      const auto same = [](const std::vector<cplx>& x, const std::vector<cplx>& y) {
        return std::memcmp(x.data(), y.data(), x.size() * sizeof(cplx)) == 0;
      };
      EXPECT_TRUE(same(one, eight)) << ph::isa_name(isa) << " " << m;
      EXPECT_TRUE(same(one, three)) << ph::isa_name(isa) << " " << m;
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
