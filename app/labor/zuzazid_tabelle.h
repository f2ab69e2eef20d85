// Linear interpolation in a table of the diamond lab's precomputed curves. Pure, safe on any thread.
#pragma once

#include <optional>
#include <vector>

namespace zuzazid {

// The value at `x` in the table (`xs` ascending, `ys` beside them), linear between neighbours and held at
// the end values outside it; absent when the lists are empty or of unequal length or x is not a number.
std::optional<double> zwischen(const std::vector<double>& xs, const std::vector<double>& ys, double x);

}  // namespace zuzazid
