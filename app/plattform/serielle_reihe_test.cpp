/*
 * Checks order, exclusion and the draining destructor by letting the items themselves record what
 * happened.
 */
#include "plattform/serielle_reihe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace plattform {
namespace {

TEST(SerielleReihe, RunsItemsOneAtATimeInOrderFromManyThreads) {
  SerielleReihe reihe;
  std::vector<int> reihenfolge;  // only items touch it: they never overlap
  std::atomic<int> gleichzeitig{0};
  std::atomic<bool> ueberlappt{false};
  std::vector<std::thread> geber;
  for (int t = 0; t < 4; ++t)
    geber.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i)
        reihe.einreihen([&, t, i] {
          // fetch_add returns the old value, so anything but 0 means another item is running.
          if (gleichzeitig.fetch_add(1) != 0) ueberlappt = true;
          // Encodes giver and item: 3042 is item 42 of thread 3.
          reihenfolge.push_back(t * 1000 + i);
          gleichzeitig.fetch_sub(1);
        });
    });
  for (auto& g : geber) g.join();
  // Must follow the joins, so that all 400 items are given before it takes its target.
  reihe.warte();
  EXPECT_FALSE(ueberlappt);
  ASSERT_EQ(reihenfolge.size(), 400u);
  // Each giver's items keep their order.
  std::vector<int> letzte(4, -1);
  // Items of different givers may interleave; starting at -1 lets item 0 pass.
  for (int wert : reihenfolge) {
    EXPECT_GT(wert % 1000, letzte[static_cast<size_t>(wert / 1000)]);
    letzte[static_cast<size_t>(wert / 1000)] = wert % 1000;
  }
}

TEST(SerielleReihe, AThrowingItemDoesNotStopTheQueueAndTheEndRunsWhatWasGiven) {
  int gelaufen = 0;
  {
    SerielleReihe reihe;
    reihe.einreihen([] { throw std::runtime_error("kaputt"); });
    for (int i = 0; i < 10; ++i) reihe.einreihen([&] { ++gelaufen; });
  }
  // The block's end has joined the worker, so the plain int can be read here.
  EXPECT_EQ(gelaufen, 10);
}

}  // namespace
}  // namespace plattform
