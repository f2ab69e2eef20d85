#include "profi/views/erste_passende.h"

#include <climits>

#include <gtest/gtest.h>

namespace {

TEST(ErstePassende, WaehltDieErsteDiePasstSonstDieLetzte) {
  struct Fall {
    std::vector<int> breiten;
    int breite;
    std::size_t wahl;
  } faelle[] = {
      {{500, 300}, 800, 0},       // wide enough for one row
      {{500, 300}, 500, 0},       // exactly the natural width still fits
      {{500, 300}, 499, 1},       // one pixel short: the second
      {{500, 300}, 100, 1},       // neither fits: the last
      {{500, 300, 200}, 250, 2},  // three arrangements
      {{INT_MAX, 300}, 10000, 1}, // a hidden arrangement never fits
      {{}, 100, 0},
  };
  for (const auto& f : faelle) EXPECT_EQ(erstePassende(f.breiten, f.breite), f.wahl) << f.breite;
}

}  // namespace
