/*
 * Checks how the worker pool cuts a range into parts, that it works with no threads of its own,
 * that repeated jobs lose no items, and how the free loop functions limit their parts. The first
 * tests build local pools and record or sum what the body receives; the last one installs the
 * shared pool and changes the global part limit, which it puts back at the end.
 */
#include "core/workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <numeric>
#include <set>
#include <tuple>
#include <vector>

namespace ph {
namespace {

using Range = std::tuple<int, unsigned long long, unsigned long long>;

std::vector<Range> ranges_of(Workers& w, unsigned long long total, int parts) {
  std::mutex m;
  std::vector<Range> seen;
  w.run(total, parts, [&](int p, unsigned long long b, unsigned long long e) {
    std::lock_guard<std::mutex> lock(m);
    seen.emplace_back(p, b, e);
  });
  // Parts can finish in any order, so they are sorted by part number before comparing.
  std::sort(seen.begin(), seen.end());
  return seen;
}

TEST(Workers, PartsFollowCeilingDivision) {
  Workers w(3);
  EXPECT_EQ(ranges_of(w, 10, 4), (std::vector<Range>{{0, 0, 3}, {1, 3, 6}, {2, 6, 9}, {3, 9, 10}}));
  // The fourth part of 5 items is empty: not run, yet the job completes.
  EXPECT_EQ(ranges_of(w, 5, 4), (std::vector<Range>{{0, 0, 2}, {1, 2, 4}, {2, 4, 5}}));
  EXPECT_TRUE(ranges_of(w, 0, 4).empty());
}

TEST(Workers, EmptyPoolRunsOnTheCaller) {
  Workers w(0);
  EXPECT_EQ(ranges_of(w, 7, 3), (std::vector<Range>{{0, 0, 3}, {1, 3, 6}, {2, 6, 7}}));
}

TEST(Workers, ManyJobsSumExactly) {
  Workers w(7);
  for (int round = 0; round < 200; ++round) {
    std::vector<unsigned long long> slots(8, 0);
    w.run(100000, 8, [&](int p, unsigned long long b, unsigned long long e) {
      // Each part writes only its own slot, so the sum needs no lock; run() returns after all
      // parts are finished, which makes the slots readable here.
      for (unsigned long long i = b; i < e; ++i) slots[static_cast<size_t>(p)] += i;
    });
    EXPECT_EQ(std::accumulate(slots.begin(), slots.end(), 0ULL), 100000ULL * 99999ULL / 2);
  }
}

// chunks and parallel: bounded by items, by pool size + 1 and by run_threads.
TEST(Workers, ChunksAndParallelBounds) {
  install_pool(4);
  const int saved = run_threads;
  std::atomic<int> parts{0};
  std::atomic<unsigned long long> items{0};
  auto count = [&](unsigned long long b, unsigned long long e) { ++parts; items += e - b; };

  run_threads = 16;
  chunks(3, 16, [&](int, unsigned long long b, unsigned long long e) { count(b, e); });
  EXPECT_EQ(parts.load(), 3);
  parts = 0;
  chunks(1000, 16, [&](int, unsigned long long b, unsigned long long e) { count(b, e); });
  EXPECT_EQ(parts.load(), 4);  // 3 pool threads + the caller

  parts = 0;
  items = 0;
  parallel(kParallelMin - 1, count);
  EXPECT_EQ(parts.load(), 1);
  parts = 0;
  parallel(kParallelMin, count);
  EXPECT_EQ(parts.load(), 4);
  // The two loops add up to 32767 + 32768 = 65535 items, since items is not reset between them.
  EXPECT_EQ(items.load(), kParallelMin * 2 - 1);

  run_threads = 1;
  parts = 0;
  parallel(1 << 20, count);
  EXPECT_EQ(parts.load(), 1);
  run_threads = saved;
}

}  // namespace
}  // namespace ph
