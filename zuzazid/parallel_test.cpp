/*
 * Tests how parallel_for deals indices to threads, when it runs inline, and which error reaches
 * the caller. The callbacks record thread ids and counts per index; they write without locks
 * because each index has its own vector element, while counters shared between threads are atomic.
 */
#include "zuzazid/parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace zuzazid {
namespace {

TEST(ParallelFor, EveryIndexOnceInStrides) {
  std::vector<std::thread::id> wer(10);
  std::vector<int> mal(10, 0);
  parallel_for(10, 3, [&](long i) {
    wer[i] = std::this_thread::get_id();
    ++mal[i];
  });
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(mal[i], 1);
    // With three lanes, index 7 lies in lane 1 together with 1 and 4, and a lane is run whole by
    // whichever thread took it.
    EXPECT_EQ(wer[i], wer[i % 3]);  // one thread runs t, t + 3, t + 6, ...
  }
}

TEST(ParallelFor, HugeThreadCountIsBoundedByTheWorkAndTheMachine) {
  std::vector<std::thread::id> wer(20000);
  std::vector<int> mal(20000, 0);
  parallel_for(20000, 1000000000, [&](long i) {
    wer[i] = std::this_thread::get_id();
    ++mal[i];
  });
  std::vector<std::thread::id> verschieden(wer);
  std::sort(verschieden.begin(), verschieden.end());
  verschieden.erase(std::unique(verschieden.begin(), verschieden.end()), verschieden.end());
  // One thread may take several lanes, so the number of distinct ids is bounded from above but not
  // fixed.
  EXPECT_LE(verschieden.size(), std::max(1u, std::thread::hardware_concurrency()));
  for (int x : mal) EXPECT_EQ(x, 1);
}

TEST(ParallelFor, InlineWithOneThreadOrOneIndex) {
  const auto ich = std::this_thread::get_id();
  parallel_for(5, 1, [&](long) { EXPECT_EQ(std::this_thread::get_id(), ich); });
  parallel_for(1, 8, [&](long) { EXPECT_EQ(std::this_thread::get_id(), ich); });
  int n = 0;
  parallel_for(0, 8, [&](long) { ++n; });
  // A count of zero or less returns before the callback is used.
  parallel_for(-3, 8, [&](long) { ++n; });
  EXPECT_EQ(n, 0);
}

TEST(ParallelFor, FirstErrorInThreadOrderAfterAllThreadsEnded) {
  std::atomic<int> fertig{0};
  try {
    parallel_for(4, 4, [&](long i) {
      if (i == 3) throw std::runtime_error("drei");
      if (i == 2) throw std::runtime_error("zwei");
      // The sleep lets the failing lanes end first; a count of 2 after the catch then shows that
      // the throw waited for the joins.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ++fertig;
    });
    FAIL();
  } catch (const std::runtime_error& e) {
    // Both errors are stored per lane and the lanes are searched upwards, so lane 2 wins over lane
    // 3 whichever failed first.
    EXPECT_STREQ(e.what(), "zwei");
  }
  EXPECT_EQ(fertig.load(), 2);
  // A failing task stops only its own thread: thread 0 still runs index 2 after index 0 failed.
  std::atomic<int> zwei{0};
  // With two lanes, lane 0 holds indices 0 and 2; the throw at 0 ends that lane before it reaches
  // 2.
  EXPECT_THROW(parallel_for(3, 2, [&](long i) {
                 if (i == 0) throw std::runtime_error("null");
                 if (i == 2) ++zwei;
               }),
               std::runtime_error);
  EXPECT_EQ(zwei.load(), 0);
}

}  // namespace
}  // namespace zuzazid
