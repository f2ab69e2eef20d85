// Seconds on the monotonic clock since a moment: the timing fields of answers and diagnostic lines.
#pragma once

#include <chrono>

namespace ph {

inline double seconds_since(std::chrono::steady_clock::time_point start) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
  return static_cast<double>(ns.count()) / 1e9;
}

}  // namespace ph
