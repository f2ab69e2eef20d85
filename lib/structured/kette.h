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
  uint64_t group = 0;  // how many groups of the run this method answered before this one
};

// The seed of the generator of thread `thread` of the run's `group`-th matrix-product-state group (counted
// from 0), for a run whose own generator is seeded with `seed`: seed·1000003 + group·2^32 + thread (mod
// 2^64), with its top bit flipped in the one case where that is `seed` itself. For group < 2^31 and
// thread < 2^32 no two of them are equal, and none equals `seed`: no group draws the numbers of another
// or of the run's generator. The first group keeps seed·1000003 + thread.
uint64_t thread_seed(uint64_t seed, uint64_t group, uint64_t thread);

class Engine {
 public:
  // Builds the whole state; the time limit counts from start.
  Engine(int n, const std::vector<netz::Gate>& gates, const Options& options, std::chrono::steady_clock::time_point start);

  // shots outcomes drawn on min(max(1, shots / 64), threads) threads, thread i with the generator seeded
  // thread_seed(seed, group, i): the same seed, group and thread count give the same shots.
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
