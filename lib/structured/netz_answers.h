// Exact answers of a unitary circuit without its state vector: the qubits are drawn group by group, each
// group from its marginal distribution given the bits drawn before it, a doubled network (circuit and
// mirror image, earlier bits fixed by projectors) contracted along a searched order. Networks and orders
// are cached per (prefix qubits, group), distributions per prefix outcome, for one call.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "structured/netz.h"
#include "structured/netz_network.h"
#include "structured/netz_order.h"

namespace netz {

// What the tensor-network questions may spend, and on which machine speed they estimate it.
struct Options {
  int max_size = 24;      // largest tensor without slicing, log2 of its entries
  int restarts = 48;      // greedy plans per slicing stage
  double search_s = 3.0;  // budget of one order search
  double limit_s = 30.0;  // largest estimated contraction time
  double rate = 1e7;      // measured complex multiply-adds per second
  uint64_t seed = 0;
};

struct MarginalNet {
  Network network;                    // open legs: one per group qubit, in group order
  std::vector<int> projectors;        // positions of the projector tensors, two per prefix qubit
  std::vector<int> projector_qubits;  // the prefix qubit of each projector
};

struct MarginalCache {
  struct Entry {
    MarginalNet net;
    Order order;
    double cost = 0;      // the order's flops times 2^(sliced legs); 0 when nothing is contracted
    bool single = false;  // the simplified network is one tensor
  };
  using Key = std::pair<std::vector<int>, std::vector<int>>;
  std::map<Key, Entry> entries;                     // (prefix qubits, group qubits)
  std::map<Key, std::vector<double>> distributions;  // (prefix qubits, prefix bits)
  double max_cost = 0;
  double search_s = 0;
  uint64_t contractions = 0;
};

// The doubled network of the backward light cone of prefix ∪ group.
MarginalNet build_marginal(const std::vector<Gate>& gates, const std::set<int>& prefix, const std::vector<int>& group);

// The cost of the entry for (prefix, group), building and caching it first when it is missing.
double marginal_cost(const std::vector<Gate>& gates, const std::vector<int>& prefix, const std::vector<int>& group,
                     MarginalCache& cache, const Options& options);

// The outcome for the engine output x: the first index whose running sum exceeds total·x·2^-64, only ever
// an entry of positive weight. Throws std::invalid_argument("Netz: leere Randverteilung") when the total
// is 0 or not finite.
size_t draw_outcome(const std::vector<double>& distribution, uint64_t x);

// `answers` exact answers of all n qubits as the JSON answer text; throws Refusal when a marginal is too
// costly or the time limit is spent, and "Cancelled" when the run is cancelled between groups.
std::string answer_samples(int n, const std::vector<Gate>& gates, int answers, const Options& options);

}  // namespace netz
