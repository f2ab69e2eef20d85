/*
 * Move assignment that hands the source's buffers to the target and copies plain values one by
 * one.
 */
#include "core/register_result.h"

#include <utility>

namespace ph {

RegisterResult& RegisterResult::operator=(RegisterResult&& o) noexcept {
  if (this == &o) return *this;
  // std::exchange leaves an empty container in the source, so a moved-from record holds no shots,
  // state text or outcome table. Whatever the target held before is released by these assignments.
  shots = std::exchange(o.shots, {});
  state = std::exchange(o.state, {});
  outcome_table = std::exchange(o.outcome_table, {});
  expectation = o.expectation;
  norm_error = o.norm_error;
  simulate_seconds = o.simulate_seconds;
  sample_seconds = o.sample_seconds;
  operations = o.operations;
  blocked_runs = o.blocked_runs;
  permutations = o.permutations;
  sparse_ops = o.sparse_ops;
  sparse_final = o.sparse_final;
  gpu = o.gpu;
  stabilizer = o.stabilizer;
  real = o.real;
  single = o.single;
  pauli_sum = o.pauli_sum;
  frame = o.frame;
  measure_early = o.measure_early;
  split = o.split;
  mps = o.mps;
  bond = o.bond;
  rotations = o.rotations;
  active = o.active;
  bridges = o.bridges;
  halves[0] = o.halves[0];
  halves[1] = o.halves[1];
  trailing_diagonals_dropped = o.trailing_diagonals_dropped;
  leading_gates_dropped = o.leading_gates_dropped;
  return *this;
}

}  // namespace ph
