/*
 * Checks zwischen on, between and beyond the points, then with a repeated x, unusable lists and a
 * single entry.
 */
#include "labor/zuzazid_tabelle.h"

#include <limits>

#include <gtest/gtest.h>

namespace {

TEST(ZuzazidTabelle, LinearBetweenPointsHeldOutside) {
  const std::vector<double> xs = {0, 1, 3}, ys = {10, 20, 0};
  const struct {
    double x, y;
  } faelle[] = {{-5, 10}, {0, 10}, {0.5, 15}, {1, 20}, {2, 10}, {3, 0}, {99, 0}};
  for (const auto& f : faelle) EXPECT_EQ(zuzazid::zwischen(xs, ys, f.x), f.y) << f.x;
  // The later entry at 1 is the left neighbour: 7 + 0.5 * (9 - 7) / 1 = 8.
  EXPECT_EQ(zuzazid::zwischen({1, 1, 2}, {5, 7, 9}, 1.5), 8);
  EXPECT_FALSE(zuzazid::zwischen({}, {}, 1));
  EXPECT_FALSE(zuzazid::zwischen({0, 1}, {5}, 0.5));
  EXPECT_FALSE(zuzazid::zwischen(xs, ys, std::numeric_limits<double>::quiet_NaN()));
  EXPECT_EQ(zuzazid::zwischen({2}, {7}, 1), 7);
}

}  // namespace
