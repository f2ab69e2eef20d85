/*
 * Settles unusable input and both ends first, then scans from the right for the interval around x.
 */
#include "labor/zuzazid_tabelle.h"

#include <cmath>
#include <cstddef>

namespace zuzazid {

std::optional<double> zwischen(const std::vector<double>& xs, const std::vector<double>& ys, double x) {
  if (xs.empty() || xs.size() != ys.size() || std::isnan(x)) return std::nullopt;
  if (x <= xs.front()) return ys.front();
  if (x >= xs.back()) return ys.back();
  // Of equal x values the last counts: {1, 1, 2} at 1.5 stops at i = 2.
  std::size_t i = xs.size() - 1;
  while (i > 1 && !(xs[i - 1] <= x)) --i;
  const double dx = xs[i] - xs[i - 1];
  if (!(dx > 0)) return ys[i - 1];
  return ys[i - 1] + (x - xs[i - 1]) * (ys[i] - ys[i - 1]) / dx;
}

}  // namespace zuzazid
