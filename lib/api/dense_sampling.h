// Reading out a dense group's final state on the processor: shots drawn from the sparse state or from the
// full vector (one draw per shot, sorted draws walked through block sums), the outcome table of a small
// group, and <Z> over the group's mask. Draws consume the run's generator in shot order.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/processor_run.h"
#include "core/random.h"
#include "core/sparse.h"
#include "core/state.h"

namespace ph {

// One uniform draw per shot, in shot order: the pairs (total * u, shot) sorted by value, then shot.
std::vector<std::pair<double, int>> sorted_draws(double total, int shots, Rng& rng);

// Fills `shots` (one word per shot, qubit q = bit q) from the sparse state; "Probability total drift"
// when its weights do not add up to 1.
void sample_sparse(const Sparse& sparse, Rng& rng, std::vector<uint64_t>& shots);

// Fills `shots` from the state vector in positions `layout`, or with `table_request` and a state of at most
// 4,096 amplitudes writes the outcome table (qubit order) to *table and clears `shots`. Answers the total
// weight; "Probability total drift" when it is not 1, "Sampled an impossible answer" when a draw lands on a
// zero amplitude.
double sample_state(const State& state, const Layout& layout, bool table_request, Rng& rng,
                    std::vector<uint64_t>& shots, std::vector<double>* table);

// <Z^mask> of the sparse state, and of the state vector in positions `layout` (summed in parts of a fixed
// count, so the same on every run).
double sparse_z(const Sparse& sparse, uint64_t z_mask);
double state_z(const State& state, const Layout& layout, uint64_t z_mask);

}  // namespace ph
