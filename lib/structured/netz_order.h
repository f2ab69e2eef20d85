// Pairwise contraction orders of a tensor network: a randomised greedy planner run many times with
// different temperatures and weights, slicing bonds while the best plan needs a tensor larger than
// allowed. Pure functions of their inputs and the caller's random engine.
#pragma once

#include <random>
#include <vector>

#include "structured/netz_network.h"

namespace netz {

struct Step {
  int a = 0;  // its remaining legs come first in the result
  int b = 0;
  int result = 0;
};

struct Plan {
  std::vector<Step> steps;
  std::vector<std::vector<int>> legs;  // inputs (ids 0..N-1), then one per step
  double flops = 0;                    // Σ 2^(|A| + |B| − shared): complex multiply-adds
  double writes = 0;                   // Σ 2^|result|
  int largest = 0;                     // log2 of the largest input or intermediate
};

struct Order : Plan {
  std::vector<int> sliced;  // ascending; the leg lists do not hold them
  double search_s = 0;
  int restarts = 0;
};

// One greedy plan for the tensors with these leg lists; draws from rng only when tau > 0.
Plan greedy_plan(const std::vector<std::vector<int>>& legs, std::mt19937_64& rng, double tau, double w);

// The best of up to `restarts` plans per stage, slicing up to 20 labels while the plan's largest
// tensor has more than max_size legs; search_s bounds the search time (at least four plans a stage).
// restarts is raised to 1. A cancel of the run ends it between plans ("Cancelled").
Order find_order(const Network& net, int max_size, int restarts, double search_s, std::mt19937_64& rng);

// The contraction of the whole network along the order, summed over every slice assignment; legs are
// `open` in its order (a scalar when nothing is open). A cancel of the run ends it between steps with
// the runtime error "Cancelled". Intermediate storage is reused through `spare` (one of this call's own
// when null), which may hold up to two tensors of the order's largest size afterwards.
Tensor execute(const Network& net, const Order& order, Spare* spare = nullptr);

// Whether carrying out an order whose largest tensor has 2^largest entries needs more than 70 % of the
// memory a run may use: that tensor, both re-laid operand copies and the product, 16 bytes an entry each.
bool exceeds_memory(int largest);

}  // namespace netz
