// The matrix-product-state method's services used by the group runner. This build has no
// matrix-product-state engine: the bounds say "too wide" and every run declines with a refusal, so the
// group runner goes on with its next method.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "core/random.h"
#include "core/register_result.h"
#include "structured/kette_order.h"
#include "structured/netz.h"

namespace kette {

struct Options {
  uint64_t bond_limit = 256;
  double time_limit = 20.0;
  unsigned threads = 1;
  uint64_t seed = 0;
  bool reorder = true;
};

// Builds the state of all gates and answers the group (expectation for output z, shots for samples),
// setting the bond figure; throws netz::Refusal when it declines.
void run(int n, const std::vector<netz::Gate>& gates, const Options& options,
         std::chrono::steady_clock::time_point start, bool z_output, uint64_t z_mask, int shots,
         ph::RegisterResult& result);

}  // namespace kette
