// The matrix-product-state method for one group of the simulation core: kette::Engine builds the state
// of all gates on the chosen chain order (refusing with netz::Refusal when it grows too wide or too
// slow) and answers ⟨Z⟩ or shots; kette::run is the group runner's entry. A cancel of the run ends the
// build or the shots with the runtime error "Cancelled".
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "core/group_task.h"
#include "core/register_result.h"
#include "structured/kette_mps.h"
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

class Engine {
 public:
  // Builds the whole state; the time limit counts from start.
  Engine(int n, const std::vector<netz::Gate>& gates, const Options& options, std::chrono::steady_clock::time_point start);

  // shots outcomes drawn on min(max(1, shots / 64), threads) threads, thread i with the generator seeded
  // seed·1000003 + i: the same seed and thread count give the same shots.
  std::vector<uint64_t> sample(int shots) const;

  const Ordering& ordering() const { return ordering_; }
  const MPS& state() const { return mps_; }

 private:
  Ordering ordering_;
  MPS mps_;
  Options options_;
};

// Builds the state of the group's gates (`gates`: the same gates in the network's form) and answers the
// group (expectation for output z, shots for samples), setting the bond figure; throws netz::Refusal when
// it declines.
void run(const ph::GroupTask& task, const ph::RunContext& ctx, const std::vector<netz::Gate>& gates,
         const Options& options, std::chrono::steady_clock::time_point start, ph::RegisterResult& result);

}  // namespace kette
