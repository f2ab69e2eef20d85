// Sector basis and ranks: exact dimensions, the sorted pattern list, and both rank methods.
#include "sector/sector_tables.h"

#include <gtest/gtest.h>

#include <random>

#include "core/workers.h"

namespace sektor_cpu {
namespace {

TEST(SectorTables, DimensionIsExactUpToSixtySites) {
  struct Case {
    int n, k;
    uint64_t dim;
  } cases[] = {{4, 2, 6}, {20, 10, 184756}, {5, 6, 0}, {7, 0, 1}, {7, 7, 1},
               {60, 30, 118264581564861424ULL}, {64, 32, 1832624140942590534ULL}, {40, 4, 91390}};
  for (const Case& c : cases) EXPECT_EQ(sector_dim(c.n, c.k), c.dim) << c.n << " " << c.k;
}

TEST(SectorTables, PatternsAreSortedAndRanksFindThem) {
  ph::install_pool(4);
  // 34 sites still use the rank tables, 35 search; 32 and 33 switch the pattern width.
  struct Case {
    int n, k;
    bool linear;
  } cases[] = {{2, 1, true}, {12, 0, true}, {12, 12, true}, {20, 7, true}, {32, 3, true}, {33, 3, true},
               {34, 3, true}, {35, 3, false}, {60, 2, false}};
  for (const Case& c : cases) {
    auto check = [&](const auto& t) {
      ASSERT_EQ(t.cfg.size(), sector_dim(c.n, c.k));
      EXPECT_EQ(t.linear(), c.linear);
      EXPECT_EQ(static_cast<uint64_t>(t.cfg[0]), (uint64_t{1} << c.k) - 1);
      for (size_t i = 0; i < t.cfg.size(); ++i) {
        EXPECT_EQ(__builtin_popcountll(t.cfg[i]), c.k);
        if (i > 0) {
          ASSERT_LT(t.cfg[i - 1], t.cfg[i]) << c.n << " " << c.k << " at " << i;
        }
        ASSERT_EQ(t.rank(t.cfg[i]), i) << c.n << " " << c.k;
      }
      EXPECT_LT(static_cast<uint64_t>(t.cfg.back()), uint64_t{1} << c.n);
    };
    // Many parts: every chunk starts from its own unranked pattern.
    if (c.n <= 32) check(build_tables<uint32_t>(c.n, c.k, 16));
    else check(build_tables<uint64_t>(c.n, c.k, 16));
  }
}

TEST(SectorTables, UnrankInvertsTheOrder) {
  std::mt19937_64 rng(3);
  const auto t = build_tables<uint64_t>(26, 9, 1);
  for (int i = 0; i < 200; ++i) {
    const uint64_t x = rng() % t.dim;
    EXPECT_EQ(unrank(26, 9, x), t.cfg[x]);
  }
}

}  // namespace
}  // namespace sektor_cpu
