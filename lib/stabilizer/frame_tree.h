// Depth-first sampling of a frame schedule: one vector per branch (taken from the run's pool), random
// outcomes split the branch's shot count binomially; or, with `exact`, the exact outcome distribution.
// Runs on the caller's thread (the vector kernels may start threads); draws from the run's generator in
// depth-first order.
#pragma once

#include <cstdint>
#include <vector>

#include "core/random.h"
#include "stabilizer/frame_kernels.h"
#include "stabilizer/frame_sched.h"
#include "stabilizer/pauli.h"
#include "stabilizer/vector_pool.h"

namespace rf {

// An undecided random bit: its Pauli in frame qubits and the outcome bits it flips when it is 1.
struct FGen {
  ps::Pauli p;
  uint64_t flips = 0;
};

struct SchedRun {
  const Sched& sched;
  ph::Rng& engine;
  std::vector<double>* exact;  // null when sampling
  std::vector<uint64_t> out;
  VectorPool pool;  // the branches' vectors, reused from shot to shot

  // Walks ops from `op` on for one branch; every argument taken by value belongs to the branch.
  void dfs(size_t op, Vec vec, ps::Pauli tracked, std::vector<FGen> open, long shots, double weight,
           uint64_t outcomes);

  // The controlled-Pauli conjugation of a wcq/fcq operation on the tracked Pauli and every open bit.
  static void each(ps::Pauli& tracked, std::vector<FGen>& open, const SOp& op);

 private:
  uint64_t shot_word(uint64_t outcomes) const;
  void leaf(const std::vector<FGen>& open, long shots, double weight, uint64_t outcomes);
};

// The work of sampling `sched` depth-first for its shot count, in amplitudes and frame words touched: it
// follows the branches the sampler opens (every decided random bit and every vector measurement), each
// copying and sweeping its own vector, up to one branch per shot.
double tree_cost(const Sched& sched);

// `shots` shot words (bit j = qubit j), shuffled; with `exact` the 2^n probabilities are filled instead
// and the result is empty.
std::vector<uint64_t> sample_sched(const Sched& sched, int shots, ph::Rng& engine, std::vector<double>* exact);

}  // namespace rf
