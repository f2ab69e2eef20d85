// One series run as the processor and graphics-card paths share it: the program's figures going in and
// the figures of a finished run coming out. Plain data of one call.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core/program.h"
#include "core/workers.h"

namespace sektor_cpu {

using Clock = std::chrono::steady_clock;

struct Series {
  int n;
  const std::vector<ph::Gate>& gates;
  uint64_t prep, per_segment, segments;
  Clock::time_point start;
  uint64_t instructions;
  uint64_t pattern;  // start pattern: one bit per X of the preparation (pairs cancel)
  int k;             // particles
  uint64_t dim;      // C(n, k)

  // Chunks of a sweep: min(4 x threads, dim / 4096 + 1).
  int parts() const {
    const uint64_t by_size = dim / 4096 + 1;
    const uint64_t by_threads = 4 * static_cast<uint64_t>(std::max(ph::run_threads, 1));
    return static_cast<int>(std::max<uint64_t>(1, std::min(by_size, by_threads)));
  }
};

struct Outcome {
  bool device = false;
  int K = 0;  // bonds per pass
  uint64_t operations = 0;
  double norm_error = 0;
  Clock::time_point t0, t_setup, t_end;
  std::string rows;  // the density rows, without the outer brackets
};

}  // namespace sektor_cpu
